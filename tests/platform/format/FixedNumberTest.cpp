/*
 * Compares fixed-decimal text with known strings and with printf, under a German and then the C
 * numeric locale, and checks that unsignedZero removes the sign of what rounds to zero.
 */
#include "platform/format/FixedNumber.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

namespace vexa::format {
namespace {

TEST(FixedNumber, MatchesPrintfRoundingWithAPointInEveryLocale) {
    // 2.5 and 0.125 are exact in binary, so they are true ties and go to the even digit: "2" and
    // "0.12".
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {12.3456, 2, "12.35"},
        {-0.5, 0, "-0"},
        {2.5, 0, "2"},
        {0.125, 2, "0.12"},
        {1e20, 1, "100000000000000000000.0"},
        {-3.14159, 4, "-3.1416"},
        {7, 3, "7.000"},
    };
    // The text must not follow LC_NUMERIC; any comma-decimal locale present shows it.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
    }
    // printf follows LC_NUMERIC too, so its output can only be compared once the point is back.
    std::setlocale(LC_NUMERIC, "C");
    for (const Case& c : cases) {
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.*f", c.decimals, c.value);
        EXPECT_EQ(fixed(c.value, c.decimals), printed);
    }
    EXPECT_EQ(fixed(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
    EXPECT_EQ(fixed(-std::numeric_limits<double>::infinity(), 2), "-inf");
}

// What rounds to zero is shown without a sign; anything else keeps its own.
TEST(FixedNumber, ShownNumbersNeverReadAsASignedZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {-0.04, 1, "0.0"},  {-0.0, 2, "0.00"}, {-0.5, 0, "0"},  {-0.004, 2, "0.00"},
        {-0.06, 1, "-0.1"}, {0.04, 1, "0.0"},  {-2.0, 0, "-2"}, {-0.0001, 4, "-0.0001"},
    };
    // Both calls need the same count of decimals, as that decides what rounds to zero: -0.04 does
    // at one decimal, but would stay -0.04 at two.
    for (const Case& c : cases)
        EXPECT_EQ(fixed(unsignedZero(c.value, c.decimals), c.decimals), c.text) << c.value;
    EXPECT_TRUE(std::isnan(unsignedZero(std::numeric_limits<double>::quiet_NaN(), 1)));
}

} // namespace
} // namespace vexa::format
