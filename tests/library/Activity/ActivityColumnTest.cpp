/*
 * Checks that a column of doubles returns each value bit for bit, gaps aside, while taking four
 * bytes a row where its values allow and eight where they do not. One test runs a table of made-up
 * columns, the other measures the columns of a real FIT file.
 */
#include "Activity/ActivityColumn.h"

#include "Activity/ActivityFile.h"
#include "support/Fixtures.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace vexa {
namespace {

// Marks a gap; NaN equals nothing, itself included, so gaps are tested with isnan.
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// Gives the double nearest to the decimal text, which can differ in its last bits from one reached
// by scaling.
std::vector<double> fromText(std::initializer_list<const char*> texts) {
    std::vector<double> values;
    for (const char* text : texts)
        values.push_back(std::strtod(text, nullptr));
    return values;
}

// Divides first, then shifts: 3123 / 5 - 500 = 124.6. Multiplying by 1 / unit instead could change
// the last bits, which the test compares.
std::vector<double> inSteps(std::initializer_list<int> raws, double unit, double shift) {
    std::vector<double> values;
    for (int raw : raws)
        values.push_back(raw / unit + shift);
    return values;
}

TEST(ActivityColumn, EveryValueReadsBackBitForBitInAsFewBytesAsThatAllows) {
    // Half a turn over 2^31 steps: 541032120 of them are about 45.35 degrees.
    constexpr double semicircle = 180.0 / 2147483648.0;
    // One awkward value costs the whole column eight bytes a row: an integer step has no negative
    // zero or infinity, and 3e9 is past the signed 32-bit limit of 2147483647. The empty column
    // stores nothing, whatever its bytes per row.
    const struct {
        const char* what;
        std::vector<double> values;
        std::size_t bytesPerRow;
    } cases[] = {
        {"whole numbers and gaps", {0, 1, 2, noValue, 180, -12, 3600}, 4},
        {"semicircles", {541032120 * semicircle, -1621483648 * semicircle, 0, noValue}, 4},
        {"altitude in fifths above -500 m", inSteps({2500, 3123, 0, 65535}, 5, -500), 4},
        {"speed in mm/s", inSteps({0, 8123, 65535}, 1000, 0), 4},
        {"distance in cm", inSteps({0, 123456789, 2000000000}, 100, 0), 4},
        {"degrees as text writes them", fromText({"45.1234567", "-122.6543210", "0.0000001"}), 4},
        {"metres as text writes them", fromText({"1234.5", "-3.2", "0.01"}), 4},
        {"binary fractions", {80.5, 81.0078125, 10248.6875}, 4},
        {"derived values", {0.1 + 0.2, 1.0 / 3, std::sqrt(2.0)}, 8},
        {"a negative zero", {1, -0.0}, 8},
        {"an infinity", {1, std::numeric_limits<double>::infinity()}, 8},
        {"past the steps' range", {1, 3e9}, 8},
        {"nothing", {}, 8},
    };
    for (const auto& row : cases) {
        const ActivityColumn column(row.values);
        ASSERT_EQ(column.size(), row.values.size()) << row.what;
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            if (std::isnan(row.values[i])) {
                EXPECT_TRUE(std::isnan(column[i])) << row.what << " row " << i;
                continue;
            }
            // Compares bits because == would take -0.0 for 0.0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(column[i]), std::bit_cast<std::uint64_t>(row.values[i]))
                << row.what << " row " << i << ": " << column[i] << " for " << row.values[i];
        }
        EXPECT_EQ(column.storedBytes(), row.values.size() * row.bytesPerRow) << row.what;
    }
}

// A bike computer's file keeps every column as steps but the derived
// gradient: little more than half the bytes its values would take.
TEST(ActivityColumn, ARealActivityIsKeptInStepsWhereTheFileHadThem) {
    const Activity activity = ActivityFile::load(test::fixture("fit/garmin-edge-500-activity.fit"));
    std::size_t stored =
        activity.times.storedBytes() + activity.lat.storedBytes() + activity.lon.storedBytes();
    // The three are times, lat and lon, which stand outside the channels.
    std::size_t values = 3 * activity.count() * sizeof(double);
    for (const auto& [metric, column] : activity.channels) {
        stored += column.storedBytes();
        values += column.size() * sizeof(double);
        if (metric != ActivityMetric::grade) {
            EXPECT_EQ(column.storedBytes(), column.size() * 4) << rawValue(metric);
        }
    }
    // With one column at eight bytes and the rest at four, n columns take 0.5 + 1 / (2n) of the
    // full size: 0.5556 for nine, so the bound leaves no room for a second full column among nine.
    EXPECT_LT(double(stored), 0.56 * double(values));
}

} // namespace
} // namespace vexa
