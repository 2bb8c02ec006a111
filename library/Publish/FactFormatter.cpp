/*
 * Words measurements given in metric units as short texts for a post. The quantity methods turn
 * non-finite input into an empty text, convert the rest, write it through one locale-aware number
 * method and let the post's unit choice pick the imperial text, the metric one or both. Dates and
 * times share one path, which also evens out their spaces. The methods only read the three
 * settings, so they can be called in any order.
 */
#include "Publish/FactFormatter.h"

#include "Publish/WholeNumber.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/format/NumberFormat.h"

#include <cmath>

namespace vexa {
namespace {

// `from` must not be empty, because an empty text is found at every position. The search resumes
// after the inserted text, so a replacement that contains `from` is not replaced again.
std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

std::string FactFormatter::number(double value, int decimals) const {
    return format::decimal(value, decimals, locale);
}

std::string FactFormatter::inUnits(const std::string& imperial, const std::string& metric) const {
    switch (units) {
    case PublishUnits::imperial:
        return imperial;
    case PublishUnits::metric:
        return metric;
    case PublishUnits::both:
        return imperial + " (" + metric + ")";
    }
    return imperial;
}

std::string FactFormatter::clock(Date instant, bool isDate) const {
    const std::string text = format::formatDateTime(
        instant, isDate ? format::DateStyle::medium : format::DateStyle::none,
        isDate ? format::TimeStyle::none : format::TimeStyle::shortTime, locale, timeZone);
    // Locale data can put a narrow no-break space or a no-break space in the text, for instance
    // before AM or PM; both become plain spaces here.
    return replacingAll(replacingAll(text, "\u202F", " "), "\u00A0", " ");
}

std::string FactFormatter::date(Date instant) const {
    return clock(instant, true);
}

std::string FactFormatter::time(Date instant) const {
    return clock(instant, false);
}

std::string FactFormatter::distance(double metres) const {
    if (!std::isfinite(metres)) return "";
    // The decimals are chosen for each unit after conversion: 120000 m is about 74.6 mi, with one
    // decimal, but 120 km, with none.
    auto text = [&](double value, const char* unit) { return number(value, value < 100 ? 1 : 0) + unit; };
    return inUnits(text(metres / 1609.344, " mi"), text(metres / 1000, " km"));
}

std::string FactFormatter::duration(double seconds) const {
    const auto s = wholeNumber(seconds);
    if (!s) return "";
    if (*s <= 59) return std::to_string(*s) + " s";
    // Taken from the unrounded seconds, so the value is not rounded twice. 5400 s gives 90 and
    // reads "1 h 30 min"; 7200 s gives 120 and reads "2 h".
    const long long m = *wholeNumber(seconds / 60);
    if (m <= 59) return std::to_string(m) + " min";
    if (m % 60 == 0) return std::to_string(m / 60) + " h";
    return std::to_string(m / 60) + " h " + std::to_string(m % 60) + " min";
}

std::string FactFormatter::speed(double metresPerSecond) const {
    if (!std::isfinite(metresPerSecond)) return "";
    return inUnits(number(metresPerSecond * 2.236936, 0) + " mph",
                   number(metresPerSecond * 3.6, 0) + " km/h");
}

std::string FactFormatter::height(double metres) const {
    if (!std::isfinite(metres)) return "";
    return inUnits(number(metres * 3.28084, 0) + " ft", number(metres, 0) + " m");
}

std::string FactFormatter::temperature(double celsius) const {
    if (!std::isfinite(celsius)) return "";
    return inUnits(number(celsius * 9 / 5 + 32, 0) + " °F", number(celsius, 0) + " °C");
}

} // namespace vexa
