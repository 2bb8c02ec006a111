/*
 * Checks a piecewise-linear map held as two parallel lists, and the Interp functions that work on
 * bare lists. Interp::at goes from a position to a value, and Interp::firstReach goes back from a
 * level to the first position that reaches it. A position may be repeated to mark a jump. TimeMap
 * refuses bad lists on construction, while the Interp functions take lists as they come and must
 * still answer for empty or unequal ones.
 */
#include "Align/TimeMap.h"

#include "Align/Interp.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace vexa {
namespace {

TEST(TimeMap, LinearMapHoldsItsEnds) {
    // The second argument is a length, not an end: 0 to 30 maps onto 12 to 42. Outside that range
    // the end values hold.
    const auto map = TimeMap::linear(12, 30);
    EXPECT_DOUBLE_EQ(map.source(10), 22);
    EXPECT_DOUBLE_EQ(map.source(-1), 12);
    EXPECT_DOUBLE_EQ(map.source(40), 42);
    EXPECT_DOUBLE_EQ(map.duration(), 30);
    EXPECT_EQ(map.sourceBounds(), std::make_pair(12.0, 42.0));
}

TEST(TimeMap, OnePointAnswersEverywhere) {
    const TimeMap map({3}, {7});
    for (double t : {-5.0, 0.0, 3.0, 100.0})
        EXPECT_DOUBLE_EQ(map.source(t), 7);
}

TEST(TimeMap, JumpTakesTheLaterPoint) {
    const TimeMap map({0, 5, 5, 10}, {0, 3, 8, 13});
    EXPECT_DOUBLE_EQ(map.source(5), 8);
    // On the first segment 4 gives 3 * 4/5 = 2.4; past the jump, 7.5 is halfway from 8 to 13.
    EXPECT_DOUBLE_EQ(map.source(4), 2.4);
    EXPECT_DOUBLE_EQ(map.source(7.5), 10.5);
}

TEST(TimeMap, FallingSourceStillInterpolates) {
    const TimeMap map({0, 10}, {10, 4});
    EXPECT_DOUBLE_EQ(map.source(5), 7);
    // The bounds are the first and last source values in list order, not the smallest and largest.
    EXPECT_EQ(map.sourceBounds(), std::make_pair(10.0, 4.0));
}

TEST(TimeMap, LongMapIsSearchedNotScanned) {
    std::vector<double> comp, src;
    for (int i = 0; i < 3600; ++i) {
        comp.push_back(i * 0.5);
        src.push_back(100 + i * 0.25);
    }
    const TimeMap map(comp, src);
    // 1000.25 lies halfway between entries 2000 and 2001, so the answer is halfway between 600 and
    // 600.25.
    EXPECT_DOUBLE_EQ(map.source(1000.25), 100 + 500.125);
}

TEST(TimeMap, InvalidListsAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(TimeMap({0, 1}, {0}), std::invalid_argument);
    EXPECT_THROW(TimeMap({}, {}), std::invalid_argument);
    EXPECT_THROW(TimeMap({0, nan}, {0, 1}), std::invalid_argument);
    EXPECT_THROW(TimeMap({0, 1}, {0, INFINITY}), std::invalid_argument);
    // Positions may repeat, as in the jump above, but must not fall.
    EXPECT_THROW(TimeMap({0, 2, 1}, {0, 1, 2}), std::invalid_argument);
    EXPECT_THROW(TimeMap::linear(0, -1), std::invalid_argument);
    EXPECT_THROW(TimeMap::linear(nan, 1), std::invalid_argument);
}

TEST(Interp, AtClampsAndInterpolates) {
    const std::vector<double> xs{0, 1, 2, 3, 4}, ys{0, 10, 10, 10, 20};
    struct Case {
        double x, expected;
    };
    for (const auto& c :
         {Case{2.5, 10}, Case{3.5, 15}, Case{-1, 0}, Case{9, 20}, Case{0.25, 2.5}, Case{4, 20}})
        EXPECT_DOUBLE_EQ(Interp::at(xs, ys, c.x), c.expected) << "x = " << c.x;
    EXPECT_EQ(Interp::at({}, {}, 3), 0);
    // A repeated position answers the later value, without dividing by zero.
    const std::vector<double> steps{0, 1, 1, 2}, values{0, 1, 5, 6};
    EXPECT_DOUBLE_EQ(Interp::at(steps, values, 1), 5);
}

TEST(Interp, FirstReachFindsTheFirstTime) {
    // The positions to answer come first and the levels second. Level 10 holds from 1 to 3, and
    // the earliest position, 1, is the answer.
    const std::vector<double> ys{0, 1, 2, 3, 4}, xs{0, 10, 10, 10, 20};
    struct Case {
        double level;
        std::optional<double> expected;
    };
    for (const auto& c : {Case{10, 1}, Case{15, 3.5}, Case{-5, 0}, Case{20, 4}, Case{21, std::nullopt},
                          Case{std::nan(""), std::nullopt}}) {
        const auto found = Interp::firstReach(ys, xs, c.level);
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << "level " << c.level;
        if (found) {
            EXPECT_DOUBLE_EQ(*found, *c.expected) << "level " << c.level;
        }
    }
    EXPECT_FALSE(Interp::firstReach({}, {}, 0));
    // A hair above the last level still lies on the last segment.
    const auto beyond = Interp::firstReach(ys, xs, 20 + 5e-10);
    ASSERT_TRUE(beyond);
    // The last segment gains 10 levels over one position, so 5e-10 more level extends the answer
    // by about 5e-11.
    EXPECT_GT(*beyond, 4);
    EXPECT_LT(*beyond, 4 + 1e-9);
}

TEST(Interp, MismatchedListsStayInBounds) {
    // Only the entries both lists share count: here two, so position 3 is already past the end and
    // level 2 is out of reach.
    const std::vector<double> xs{0, 1, 2, 3}, ys{0, 10};
    EXPECT_DOUBLE_EQ(Interp::at(xs, ys, 3), 10);
    EXPECT_DOUBLE_EQ(*Interp::firstReach(ys, xs, 1), 10);
    EXPECT_FALSE(Interp::firstReach(ys, xs, 2));
}

} // namespace
} // namespace vexa
