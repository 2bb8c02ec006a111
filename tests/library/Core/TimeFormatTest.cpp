#include "Core/TimeFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa;

TEST(TimeFormat, ClockTruncatesAndSwitchesToHoursAtOneHour) {
    struct Case {
        double seconds;
        const char* plain;
        const char* withTenths;
    };
    const Case cases[] = {
        {0, "0:00", "0:00.0"},
        {5, "0:05", "0:05.0"},
        {0.29999999, "0:00", "0:00.3"},
        {59.99, "0:59", "0:59.9"},
        {61.25, "1:01", "1:01.2"},
        {3599.96, "59:59", "59:59.9"},
        {3600, "1:00:00", "1:00:00.0"},
        {3725.5, "1:02:05", "1:02:05.5"},
        {36000, "10:00:00", "10:00:00.0"},
        {360000, "100:00:00", "100:00:00.0"},
        {-3, "0:00", "0:00.0"},
        {std::nan(""), "0:00", "0:00.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeFormat::clock(c.seconds, false), c.plain) << c.seconds;
        EXPECT_EQ(TimeFormat::clock(c.seconds, true), c.withTenths) << c.seconds;
    }
}

TEST(TimeFormat, AMoviesTimesAreThoseOfTheFramesThatShowThem) {
    struct Case {
        double seconds;
        media::MediaTime frame;
        const char* plain;
        const char* withTenths;
    };
    const media::MediaTime ntsc{1001, 30000};
    const Case cases[] = {
        {1800.0 / 30 - 1e-9, {1, 30}, "1:00", "1:00.0"}, // a hair under frame 1800
        {59.99, {1, 30}, "1:00", "1:00.0"},              // shown from frame 1800
        {59.95, {1, 30}, "0:59", "0:59.9"},              // frame 1799: 59.967 s
        {59.9, {1, 30}, "0:59", "0:59.9"},
        {14.79, {1, 30}, "0:14", "0:14.8"},
        {14.0 - 1e-7, {1, 25}, "0:14", "0:14.0"},
        {420 * 1001.0 / 30000, ntsc, "0:14", "0:14.0"}, // 14.014 s
        {13.99, ntsc, "0:14", "0:14.0"},                // after frame 419 (13.980 s), so from frame 420
        {418.4 * 1001.0 / 30000, ntsc, "0:13", "0:13.9"},
        {-0.01, {1, 30}, "0:00", "0:00.0"},
        {std::nan(""), {1, 30}, "0:00", "0:00.0"},
        {0.96, {1, 0}, "0:00", "0:00.9"}, // no frame: cut as it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeFormat::clock(TimeFormat::frameFrom(c.seconds, c.frame), false), c.plain) << c.seconds;
        EXPECT_EQ(TimeFormat::clock(TimeFormat::frameFrom(c.seconds, c.frame), true), c.withTenths)
            << c.seconds;
    }
    EXPECT_EQ(TimeFormat::frameFrom(10.96, {1, 10}), 11); // exactly the frame's time
    EXPECT_EQ(TimeFormat::frameFrom(1e300, {1, 30}), 1e300);
}

TEST(TimeFormat, ClockOfHugeValuesDoesNotCrash) {
    EXPECT_FALSE(TimeFormat::clock(std::numeric_limits<double>::infinity(), true).empty());
    EXPECT_FALSE(TimeFormat::clock(1e30, false).empty());
}

TEST(TimeFormat, Parse) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"90", 90},
        {"1:30", 90},
        {"1:02:03", 3723},
        {"1:75", 135},
        {"1.5:30", 120},
        {"1::30", 90},
        {":30", 30},
        {"-5", -5},
        {"+2:1e1", 130},
        {"", std::nullopt},
        {":", std::nullopt},
        {"::", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"a:10", std::nullopt},
        {" 1:30", std::nullopt},
        {"1:30 ", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"+-1", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeFormat::parse(c.text), c.seconds) << '"' << c.text << '"';
}
