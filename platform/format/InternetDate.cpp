/*
 * Converts between internet date-times and instants in seconds since 1970. Parsing reads the first
 * nineteen characters at fixed positions, then moves an index over the optional fraction and the
 * required zone, which must end exactly where the text ends. Formatting starts from whole seconds,
 * splits them into a day and a time of day, and writes UTC.
 */
#include "platform/format/InternetDate.h"

#include <cmath>
#include <cstdio>

namespace vexa::format {
namespace {

// Reads exactly `width` digits at `pos`.
std::optional<int> digits(std::string_view text, size_t pos, size_t width) {
    // This bounds check lets the parser ask for all its fields before it knows whether the text is
    // long enough.
    if (pos + width > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = pos; i < pos + width; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool at(std::string_view text, size_t pos, char c) {
    return pos < text.size() && text[pos] == c;
}

} // namespace

std::optional<InstantSeconds> parseInternetDate(std::string_view text) {
    using namespace std::chrono;
    auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s || !at(text, 4, '-') || !at(text, 7, '-') || !at(text, 10, 'T') ||
        !at(text, 13, ':') || !at(text, 16, ':'))
        return std::nullopt;
    year_month_day date{year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d))};
    if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;

    size_t pos = 19;
    double fraction = 0;
    if (at(text, pos, '.')) {
        ++pos;
        double scale = 0.1;
        size_t first = pos;
        // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, scale /= 10)
            fraction += (text[pos] - '0') * scale;
        if (pos == first) return std::nullopt;
    }

    int zoneMinutes = 0;
    if (at(text, pos, 'Z')) {
        ++pos;
    } else if (at(text, pos, '+') || at(text, pos, '-')) {
        int sign = text[pos] == '-' ? -1 : 1;
        auto zh = digits(text, pos + 1, 2), zm = digits(text, pos + 4, 2);
        if (!zh || !zm || !at(text, pos + 3, ':') || *zh > 23 || *zm > 59) return std::nullopt;
        // In "+02:30" the sign, two digits, colon and two digits take six characters and give 150
        // minutes.
        zoneMinutes = sign * (*zh * 60 + *zm);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;

    // A zone ahead of UTC shows a later clock, so its offset is subtracted:
    // "1970-01-02T00:00:00+01:00" is 86400 - 3600 = 82800.
    double seconds = static_cast<double>(sys_days(date).time_since_epoch().count()) * 86400 + *h * 3600.0 +
                     *mi * 60.0 + *s + fraction - zoneMinutes * 60.0;
    return InstantSeconds(duration<double>(seconds));
}

std::optional<std::string> formatInternetDate(InstantSeconds instant) {
    using namespace std::chrono;
    // floor, unlike truncation, also goes to the earlier second before 1970: -0.5 becomes -1,
    // which is 23:59:59 on the last day of 1969. NaN fails both comparisons below and so gives
    // nothing.
    const double seconds = std::floor(instant.time_since_epoch().count());
    // Years 0 to 9999, the range of the four-digit year.
    if (!(seconds >= -62167219200.0 && seconds < 253402300800.0)) return std::nullopt;
    // The range check has to come first, as converting a double too large for the integer type is
    // undefined.
    const auto whole = sys_seconds(duration_cast<sys_seconds::duration>(duration<double>(seconds)));
    const auto days = floor<std::chrono::days>(whole);
    const year_month_day date(days);
    const hh_mm_ss time(whole - days);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    // With the year held to 0 to 9999 the date fills exactly ten characters, so the time starts
    // over its terminator.
    std::snprintf(text + 10, sizeof text - 10, "T%02d:%02d:%02dZ", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return std::string(text);
}

} // namespace vexa::format
