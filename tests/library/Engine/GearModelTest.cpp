/*
 * Exercises the path from raw ratios to gears: findLines gathers repeated ratios into lines with a
 * share, and lines() then matches those against the ratios predicted by the gearing, filling in
 * gears that were not found. Separate cases cover the smoothing of gear and number series. Found
 * lines come out by rising ratio, geared ones by gear number, so the two orders run opposite ways.
 */
#include "Engine/GearModel.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

std::vector<double> repeated(double ratio, size_t count) {
    return std::vector<double>(count, ratio);
}

TEST(GearModel, FindsLinesInRatios) {
    // A line needs enough support: 99 equal ratios give nothing, 100 give one.
    EXPECT_TRUE(GearModel::findLines(repeated(300, 99)).empty());
    const auto one = GearModel::findLines(repeated(300, 100));
    ASSERT_EQ(one.size(), 1u);
    // The line lands near the input, not on it, so the offsets below are not zero: 304.7595 / 300
    // - 1 = 0.0159.
    EXPECT_NEAR(one[0].ratio, 304.7595, 1e-4);
    EXPECT_EQ(one[0].share, 1);

    auto ratios = repeated(300, 100);
    ratios.insert(ratios.end(), 100, 150);
    const auto two = GearModel::findLines(ratios);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0].ratio, 152.0977, 1e-4);
    EXPECT_NEAR(two[1].ratio, 304.7595, 1e-4);
    EXPECT_EQ(two[0].share, 0.5);

    // Without gearing the octave above the stronger line is not trusted.
    const auto alone = GearModel::lines(two, std::nullopt);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_NEAR(alone[0].rpmPerMps, 152.0977, 1e-4);
    EXPECT_FALSE(alone[0].gear);

    const auto geared = GearModel::lines(two, std::vector<double>{300, 200, 150});
    ASSERT_EQ(geared.size(), 3u);
    EXPECT_EQ(geared[0].gear, 1);
    EXPECT_NEAR(*geared[0].offset, 0.0159, 1e-4);
    EXPECT_EQ(geared[1].gear, 2);
    EXPECT_TRUE(geared[1].predicted);
    // The missing second gear is shifted by the first gear's offset: 200 × 1.01587 = 203.17.
    EXPECT_NEAR(geared[1].rpmPerMps, 203.17, 0.01);
    EXPECT_EQ(geared[2].gear, 3);
    EXPECT_NEAR(*geared[2].offset, 0.0140, 1e-4);
}

TEST(GearModel, MergesWithPredictedGears) {
    const std::vector<GearModel::FoundLine> found = {{310, 0.3}, {205, 0.2}};
    const auto lines = GearModel::lines(found, std::vector<double>{300, 200, 150, 120});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NEAR(*lines[0].offset, 0.0333, 1e-4);
    EXPECT_NEAR(*lines[1].offset, 0.025, 1e-4);
    // Unfound gears take the 310 / 300 = 1.0333 scale of the first line, not an average with 205 /
    // 200: 150 becomes 155 and 120 becomes 124.
    EXPECT_NEAR(lines[2].rpmPerMps, 155, 0.01);
    EXPECT_NEAR(lines[3].rpmPerMps, 124, 0.01);
    EXPECT_EQ(lines[3].gear, 4);

    // A line far from every gear is left out once another matched.
    const auto stray = GearModel::lines({{310, 0.3}, {90, 0.2}}, std::vector<double>{300, 200});
    ASSERT_EQ(stray.size(), 2u);
    EXPECT_EQ(stray[1].gear, 2);
    EXPECT_TRUE(stray[1].predicted);

    // Gear numbers count only usable predicted ratios.
    const auto skipped = GearModel::lines({{150, 0.5}}, std::vector<double>{300, 0, 150});
    // The zero ratio takes no number, which makes 150 the second gear.
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[1].gear, 2);
}

TEST(GearModel, SteadyAndMovingAverage) {
    using Gears = std::vector<std::optional<int64_t>>;
    // The lone 2 is shorter than the run of 3 asked for and becomes empty, without being absorbed
    // by the 1s around it; a run of exactly 3 stays.
    const Gears gears = {1, 1, 1, 2, 1, 1, 1, std::nullopt, 3, 3, 3};
    const Gears expected = {1, 1, 1, std::nullopt, 1, 1, 1, std::nullopt, 3, 3, 3};
    EXPECT_EQ(GearModel::steady(gears, 3), expected);

    const auto averaged = GearModel::movingAverage({0, 0, 7, 0, 0}, 3);
    const std::vector<double> want = {0, 7.0 / 3, 7.0 / 3, 7.0 / 3, 0};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_DOUBLE_EQ(averaged[i], want[i]);
    EXPECT_EQ(GearModel::movingAverage({0, 0, 7}, 1), (std::vector<double>{0, 0, 7}));
}

} // namespace
} // namespace vexa
