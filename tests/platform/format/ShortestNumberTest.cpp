/*
 * Checks that shortest writes the fewest digits that identify a float or double, with a decimal
 * point even while the process locale uses a comma.
 */
#include "platform/format/ShortestNumber.h"

#include "support/ProcessLocale.h"

#include <gtest/gtest.h>
#include <limits>

namespace vexa::format {
namespace {

TEST(ShortestNumber, PlainDecimalsInTheMiddleRangeAndAnExponentOutside) {
    const test::ProcessLocale german(test::commaDecimalLocale);
    // Without the German locale in force the point would prove nothing, so the test stops here.
    ASSERT_TRUE(german.active());
    // The plain form starts at 1e-4 and ends before 1e16: 9.9e-5 and 1e16 take an exponent, 9e15
    // does not.
    const struct {
        double value;
        const char* text;
    } doubles[] = {
        {1.0 / 2000, "0.0005"},
        {100000, "100000"},
        {21, "21"},
        {21.25, "21.25"},
        {-0.1, "-0.1"},
        {1e-4, "0.0001"},
        {9.9e-5, "9.9e-05"},
        {1e16, "1e+16"},
        {9e15, "9000000000000000"},
        {0, "0"},
        {-1.5e-300, "-1.5e-300"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : doubles)
        EXPECT_EQ(shortest(c.value), c.text) << c.text;
    // Single precision: the shortest text of the float, not of its double.
    EXPECT_EQ(shortest(0.1f), "0.1");
    EXPECT_EQ(shortest(1.0f / 2000), "0.0005");
    EXPECT_EQ(shortest(1e-5f), "1e-05");
    EXPECT_EQ(shortest(16777216.0f), "16777216");
}

} // namespace
} // namespace vexa::format
