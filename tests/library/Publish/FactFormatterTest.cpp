/*
 * Compares the text made for distances, speeds, heights, temperatures, durations and dates with
 * exact strings. Each formatter is fixed to a unit choice, a locale and a time zone, so the
 * results do not depend on the machine's own settings. Input that cannot be shown gives empty text
 * instead of an error.
 */
#include "Publish/FactFormatter.h"

#include "platform/format/InternetDate.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

FactFormatter formatter(PublishUnits units, std::string locale = "en_US", std::string zone = "UTC") {
    return FactFormatter{units, std::move(locale), std::move(zone)};
}

TEST(FactFormatter, UnitsAndFractionDigits) {
    const auto imperial = formatter(PublishUnits::imperial);
    const auto metric = formatter(PublishUnits::metric);
    const auto both = formatter(PublishUnits::both);
    // The number of decimals is chosen before rounding: 99.96 km is below 100, so it keeps one and
    // reads 100.0, while 100 km has none. With both units each side is judged alone, as in 93.2 mi
    // (150 km).
    const std::vector<std::pair<std::string, std::string>> cases = {
        {metric.distance(99960), "100.0 km"},
        {imperial.distance(99960), "62.1 mi"},
        {metric.distance(100000), "100 km"},
        {both.distance(20000), "12.4 mi (20.0 km)"},
        {both.distance(150000), "93.2 mi (150 km)"},
        {imperial.speed(0), "0 mph"},
        {metric.speed(0), "0 km/h"},
        {both.speed(27.78), "62 mph (100 km/h)"},
        {imperial.temperature(-5), "23 °F"},
        {metric.temperature(-5), "-5 °C"},
        {imperial.height(1000), "3,281 ft"},
        {both.height(2000), "6,562 ft (2,000 m)"},
        {metric.distance(1234567), "1,235 km"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);
}

TEST(FactFormatter, NumbersFollowTheLocale) {
    EXPECT_EQ(formatter(PublishUnits::metric, "de_DE").distance(1234567), "1.235 km");
    EXPECT_EQ(formatter(PublishUnits::metric, "de_DE").distance(12345), "12,3 km");
    EXPECT_EQ(formatter(PublishUnits::metric, "en_US_POSIX").distance(1234567), "1235 km");
}

TEST(FactFormatter, Durations) {
    const auto f = formatter(PublishUnits::metric, "de_DE");
    // Rounding comes before the split into units, so 59.5 s carries to 1 min and 3599 s to 1 h.
    // Zero parts are left out, and hours run past 24 without turning into days.
    const std::vector<std::pair<double, std::string>> cases = {
        {45, "45 s"},        {59.4, "59 s"},       {59.5, "1 min"}, {3599, "1 h"},
        {3660, "1 h 1 min"}, {5400, "1 h 30 min"}, {86400, "24 h"}, {90300, "25 h 5 min"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(f.duration(seconds), expected) << seconds;
}

TEST(FactFormatter, NonFiniteNumbersGiveNoText) {
    const auto f = formatter(PublishUnits::both);
    for (double value : {NAN, INFINITY, -INFINITY}) {
        EXPECT_EQ(f.distance(value), "");
        EXPECT_EQ(f.duration(value), "");
        EXPECT_EQ(f.speed(value), "");
        EXPECT_EQ(f.height(value), "");
        EXPECT_EQ(f.temperature(value), "");
    }
    // Finite, but far beyond what an integer count of seconds can hold, so a check for NaN and
    // infinity alone would let it through.
    EXPECT_EQ(f.duration(1e300), "");
    EXPECT_EQ(f.date(Date(std::chrono::duration<double>(NAN))), "");
}

TEST(FactFormatter, DatesAndTimesInTheZoneWithPlainSpaces) {
    const Date instant = *format::parseInternetDate("2026-03-01T04:30:00Z");
    EXPECT_EQ(formatter(PublishUnits::imperial, "en_US", "UTC").date(instant), "Mar 1, 2026");
    EXPECT_EQ(formatter(PublishUnits::imperial, "en_US", "UTC").time(instant), "4:30 AM");
    // Half past four in the morning in UTC is the evening before in Denver.
    EXPECT_EQ(formatter(PublishUnits::imperial, "en_US", "America/Denver").date(instant), "Feb 28, 2026");
    EXPECT_EQ(formatter(PublishUnits::imperial, "en_US", "America/Denver").time(instant), "9:30 PM");
    EXPECT_EQ(formatter(PublishUnits::metric, "de_DE", "UTC").date(instant), "01.03.2026");
    EXPECT_EQ(formatter(PublishUnits::metric, "de_DE", "America/Denver").time(instant), "21:30");
    const std::string time = formatter(PublishUnits::imperial, "en_US", "UTC").time(instant);
    // Locale data may put a narrow or ordinary no-break space before AM or PM; the formatted text
    // must contain neither.
    EXPECT_EQ(time.find("\u202F"), std::string::npos);
    EXPECT_EQ(time.find("\u00A0"), std::string::npos);
}

} // namespace
} // namespace vexa
