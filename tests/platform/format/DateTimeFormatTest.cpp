/*
 * Pins the text that dates and numbers take in a given locale and time zone, and the choice of
 * number locale from environment values. Locale and zone are passed in with each formatting call,
 * so the expected texts do not depend on the machine's settings. Internet dates are parsed and
 * written back to show what is lost on the way.
 */
#include "platform/format/DateTimeFormat.h"

#include "platform/format/InternetDate.h"
#include "platform/format/NumberFormat.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa::format {
namespace {

// 04:30 in UTC is still 21:30 on February 28 in Denver, so one instant tests that the zone can
// change the day.
const Instant instant = *parseInternetDate("2026-03-01T04:30:00Z");

TEST(DateTimeFormat, LocalesAndZonesAtAFixedInstant) {
    EXPECT_EQ(formatDateTime(instant, DateStyle::medium, TimeStyle::none, "en_US", "UTC"), "Mar 1, 2026");
    EXPECT_EQ(formatDateTime(instant, DateStyle::medium, TimeStyle::none, "en_US", "America/Denver"),
              "Feb 28, 2026");
    EXPECT_EQ(formatDateTime(instant, DateStyle::none, TimeStyle::shortTime, "en_US", "UTC"), "4:30\u202FAM");
    EXPECT_EQ(formatDateTime(instant, DateStyle::none, TimeStyle::shortTime, "de_DE", "UTC"), "04:30");
    EXPECT_EQ(formatDateTime(instant, DateStyle::none, TimeStyle::standard, "en_US", "UTC"),
              "4:30:00\u202FAM");
    EXPECT_EQ(formatDateTime(instant, DateStyle::none, TimeStyle::standard, "de_DE", "UTC"), "04:30:00");
    EXPECT_EQ(formatDateTime(instant, DateStyle::medium, TimeStyle::none, "de_DE", "UTC"), "01.03.2026");
    EXPECT_EQ(formatPattern(instant, "yyyy-MM-dd", "en_US_POSIX", "America/Denver"), "2026-02-28");
    EXPECT_EQ(formatDateTime(Instant(std::chrono::duration<double>(NAN)), DateStyle::medium, TimeStyle::none,
                             "en_US", "UTC"),
              "");
}

TEST(DateTimeFormat, TimeZoneNames) {
    EXPECT_TRUE(isKnownTimeZone("America/Denver"));
    EXPECT_TRUE(isKnownTimeZone("UTC"));
    EXPECT_FALSE(isKnownTimeZone("Not/AZone"));
    EXPECT_FALSE(isKnownTimeZone(""));
    EXPECT_FALSE(currentTimeZone().empty());
}

TEST(NumberFormat, DecimalsFollowTheLocale) {
    EXPECT_EQ(decimal(1234.56, 1, "en_US"), "1,234.6");
    EXPECT_EQ(decimal(1234.56, 1, "de_DE"), "1.234,6");
    EXPECT_EQ(decimal(1234.56, 0, "en_US_POSIX"), "1235");
    EXPECT_EQ(decimal(0.04, 1, "en_US"), "0.0");
    // The sign goes with the rounded digits: -0.04 to one decimal shows as zero, without a minus.
    EXPECT_EQ(decimal(-0.04, 1, "en_US"), "0.0");
    EXPECT_EQ(decimal(-0.4, 0, "de_DE"), "0");
    EXPECT_EQ(decimal(1234.56, 2, "de_DE"), "1.234,56");
}

TEST(InternetDate, WritesWholeSecondsInUTC) {
    EXPECT_EQ(formatInternetDate(*parseInternetDate("2026-03-01T09:15:00.9+01:00")), "2026-03-01T08:15:00Z");
    // Half a second before the epoch is -0.5, which must round down to -1. Cutting towards zero
    // would give midnight of 1970-01-01.
    EXPECT_EQ(formatInternetDate(*parseInternetDate("1969-12-31T23:59:59.5Z")), "1969-12-31T23:59:59Z");
    EXPECT_EQ(formatInternetDate(*parseInternetDate("0000-01-01T00:00:00Z")), "0000-01-01T00:00:00Z");
    EXPECT_FALSE(formatInternetDate(InstantSeconds(std::chrono::duration<double>(NAN))));
    EXPECT_FALSE(formatInternetDate(InstantSeconds(std::chrono::duration<double>(1e300))));
}

} // namespace
} // namespace vexa::format

TEST(DateTimeFormat, NumberLocaleComesFromTheFirstSetVariable) {
    struct Case {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        std::string locale;
    };
    // An empty variable counts as unset, so the second case passes over lcAll and takes lcNumeric,
    // cut at the dot to "de_DE". C and POSIX give an empty name, as does having no variable set.
    const Case cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", "en_US"},
        {"", "de_DE.UTF-8@euro", "en_US.UTF-8", "de_DE"},
        {"fr_FR", "de_DE", "en_US", "fr_FR"},
        {nullptr, nullptr, "C.UTF-8", ""},
        {"POSIX", nullptr, nullptr, ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vexa::format::numberLocaleFromEnvironment(c.lcAll, c.lcNumeric, c.lang), c.locale)
            << c.locale;
}
