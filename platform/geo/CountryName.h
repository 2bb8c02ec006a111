#pragma once

#include <string>
#include <string_view>

namespace vexa::geo {

// A country's name in a locale's language from its ISO 3166 code ("CH" gives
// "Switzerland" in en_US, "Schweiz" in de_CH); empty for an empty code.
std::string countryName(std::string_view code, const std::string& locale);

} // namespace vexa::geo
