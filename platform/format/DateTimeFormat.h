#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vexa::format {

using Instant = std::chrono::sys_time<std::chrono::duration<double>>;

enum class DateStyle { none, medium };
enum class TimeStyle { none, shortTime, standard };

// An instant as a person reads it, in the locale's own pattern for the styles
// ("Mar 1, 2026", "9:15 AM", standard "9:15:30 AM" in en_US) and in the named time zone; an unknown
// zone reads as GMT. Locales are ICU identifiers ("de_DE", "en_US_POSIX").
std::string formatDateTime(Instant instant, DateStyle date, TimeStyle time, const std::string& locale,
                           const std::string& timeZone);

// An instant written with a fixed ICU pattern such as "yyyy-MM-dd".
std::string formatPattern(Instant instant, std::string_view pattern, const std::string& locale,
                          const std::string& timeZone);

// Whether the identifier names a time zone the system knows ("America/Denver").
bool isKnownTimeZone(const std::string& identifier);
// The identifier of the system's current time zone.
std::string currentTimeZone();
// The identifier of the user's current locale.
std::string currentLocale();

// The ICU locale that the environment asks numbers to be written in: the first
// set of LC_ALL, LC_NUMERIC and LANG (null or empty counts as unset) without
// its encoding and modifier ("de_DE.UTF-8@euro" gives "de_DE"); empty when none
// is set or it is "C" or "POSIX".
std::string numberLocaleFromEnvironment(const char* lcAll, const char* lcNumeric, const char* lang);
// Makes that locale ICU's default, so numbers and dates a person reads follow
// the user's settings; ICU otherwise goes by the messages locale.
void useEnvironmentLocale();

} // namespace vexa::format
