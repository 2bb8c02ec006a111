/*
 * Writes instants as text through ICU and answers questions about time zones and locales. Both
 * formatting functions describe the formatter they need in a key, get it from threadFormatter with
 * a callback that builds it, and hand it to format(), which sets the time zone and writes the
 * text. A missing formatter or a non-finite instant gives empty text. useEnvironmentLocale changes
 * ICU's default for the whole process, which currentLocale then reports.
 */
#include "platform/format/DateTimeFormat.h"

#include "platform/format/ThreadFormatters.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace vexa::format {
namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU dates are milliseconds since 1970; a non-finite instant has no text.
bool toUDate(Instant instant, UDate& date) {
    const double seconds = instant.time_since_epoch().count();
    if (!std::isfinite(seconds)) return false;
    date = seconds * 1000;
    return true;
}

std::string format(icu::DateFormat* formatter, Instant instant, const std::string& timeZone) {
    UDate date = 0;
    if (!formatter || !toUDate(instant, date)) return "";
    // The zone is set on each call because the formatter's key does not name it; a reused
    // formatter could otherwise still carry the zone of an earlier call. The formatter takes
    // ownership of the new zone.
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    icu::UnicodeString text;
    formatter->format(date, text);
    return utf8(text);
}

std::unique_ptr<icu::DateFormat> makePatternFormat(std::string_view pattern, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // The pattern is passed with its length, since a string_view need not end in a null character.
    auto formatter = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
        icu::Locale::createCanonical(locale.c_str()), status);
    if (U_FAILURE(status)) return nullptr;
    return formatter;
}

} // namespace

std::string formatDateTime(Instant instant, DateStyle date, TimeStyle time, const std::string& locale,
                           const std::string& timeZone) {
    const auto dateStyle = date == DateStyle::medium ? icu::DateFormat::kMedium : icu::DateFormat::kNone;
    const auto timeStyle = time == TimeStyle::shortTime  ? icu::DateFormat::kShort
                           : time == TimeStyle::standard ? icu::DateFormat::kMedium
                                                         : icu::DateFormat::kNone;
    // The key has to hold everything the callback builds from, or two different formats would
    // share one formatter.
    const std::string key = std::to_string(dateStyle) + " " + std::to_string(timeStyle) + " " + locale;
    icu::DateFormat* formatter = threadFormatter<icu::DateFormat>(key, [&] {
        return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(
            dateStyle, timeStyle, icu::Locale::createCanonical(locale.c_str())));
    });
    return format(formatter, instant, timeZone);
}

std::string formatPattern(Instant instant, std::string_view pattern, const std::string& locale,
                          const std::string& timeZone) {
    // The leading word keeps these keys apart from those of formatDateTime, which begin with a
    // number and ask for the same formatter type.
    icu::DateFormat* formatter = threadFormatter<icu::DateFormat>(
        "pattern " + locale + " " + std::string(pattern), [&] { return makePatternFormat(pattern, locale); });
    return format(formatter, instant, timeZone);
}

bool isKnownTimeZone(const std::string& identifier) {
    if (identifier.empty()) return false;
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
    // ICU answers an unknown identifier with its "Etc/Unknown" zone.
    return zone && *zone != icu::TimeZone::getUnknown();
}

std::string currentTimeZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString identifier;
    return zone ? utf8(zone->getID(identifier)) : "UTC";
}

std::string currentLocale() {
    return icu::Locale::getDefault().getName();
}

std::string numberLocaleFromEnvironment(const char* lcAll, const char* lcNumeric, const char* lang) {
    const char* chosen = nullptr;
    // The first value that is set decides alone: with LC_ALL "C" and LANG "de_DE.UTF-8" the result
    // is empty, as LANG is not consulted.
    for (const char* value : {lcAll, lcNumeric, lang})
        if (value && *value) {
            chosen = value;
            break;
        }
    if (!chosen) return "";
    std::string name(chosen);
    // Cutting comes before the comparison so that "C.UTF-8" also counts as "C". Without a "." or
    // "@" the search gives npos and the whole name stays.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "";
    return name;
}

void useEnvironmentLocale() {
    const std::string name =
        numberLocaleFromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_NUMERIC"), std::getenv("LANG"));
    // Without a usable name ICU keeps the default it has.
    if (name.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::createCanonical(name.c_str()), status);
}

} // namespace vexa::format
