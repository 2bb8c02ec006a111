/*
 * Builds an ICU locale with an empty language and only the country code, then returns its display
 * name in the canonicalised locale as UTF-8.
 */
#include "platform/geo/CountryName.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vexa::geo {

std::string countryName(std::string_view code, const std::string& locale) {
    if (code.empty()) return {};
    const icu::Locale country("", std::string(code).c_str());
    icu::UnicodeString name;
    country.getDisplayCountry(icu::Locale::createCanonical(locale.c_str()), name);
    std::string text;
    name.toUTF8String(text);
    return text;
}

} // namespace vexa::geo
