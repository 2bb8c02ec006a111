/*
 * Checks parseInternetDate against known seconds since the epoch, then against texts that break
 * the layout or name a date or time that does not exist.
 */
#include "platform/format/InternetDate.h"

#include <gtest/gtest.h>

using vexa::format::parseInternetDate;

TEST(InternetDate, ReadsZonesAndFractions) {
    struct Case {
        const char* text;
        double secondsSinceEpoch;
    };
    // The offset is subtracted to reach UTC: 16:05:52+02:00 and 14:05:52Z are the same second, and
    // 09:35:52.5-04:30 is half a second later.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2009-03-02T14:05:52Z", 1236002752},
        {"2009-03-02T14:05:52.250Z", 1236002752.25},
        {"2009-03-02T16:05:52+02:00", 1236002752},
        {"2009-03-02T09:35:52.5-04:30", 1236002752.5},
        {"2024-02-29T23:59:59Z", 1709251199},
        {"1969-12-31T23:59:59Z", -1},
    };
    for (const Case& c : cases) {
        auto date = parseInternetDate(c.text);
        ASSERT_TRUE(date) << c.text;
        EXPECT_DOUBLE_EQ(date->time_since_epoch().count(), c.secondsSinceEpoch) << c.text;
    }
}

TEST(InternetDate, RefusesOtherLayoutsAndImpossibleFields) {
    // A zone is required, its offset needs the colon, and a point needs digits after it. 2023 has
    // no February 29.
    for (const char* text :
         {"", "2009-03-02", "2009-03-02T14:05:52", "2009-03-02 14:05:52Z", "2009-03-02T14:05Z",
          "2009-3-02T14:05:52Z", "2009-03-02T14:05:52.Z", "2009-03-02T14:05:52+0200", "2009-03-02T14:05:52Zx",
          "2023-02-29T00:00:00Z", "2009-13-02T14:05:52Z", "2009-03-02T24:00:00Z", "2009-03-02T14:60:00Z",
          "2009-03-02T14:05:52+24:00", "2009-03-02T14:05:52 Z", " 2009-03-02T14:05:52Z"})
        EXPECT_FALSE(parseInternetDate(text)) << text;
}
