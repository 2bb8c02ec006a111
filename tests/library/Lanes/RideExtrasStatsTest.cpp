#include "Lanes/RideExtrasStats.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// Power every 5 s over 0…30 s, a 20 s gap, then samples at 50 s and 55 s:
// the value at row time t is t watts.
RideExtras extrasWithPower(double offset = 0) {
    std::vector<Activity::Sample> samples;
    for (double t : {0.0, 5.0, 10.0, 15.0, 20.0, 25.0, 30.0, 50.0, 55.0}) {
        Activity::Sample sample(Date(std::chrono::duration<double>(1.7e9 + t)));
        sample.setValue(ActivityMetric::power, t);
        samples.push_back(sample);
    }
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(*Activity::build("ride", samples, {}));
    extras.activityOffset = offset;
    return extras;
}

TEST(RideExtrasStats, InterpolatesBetweenSamplesAndHoldsNearAGap) {
    const RideExtras extras = extrasWithPower();
    // Every second 0…10 interpolates: mean 5, largest 10.
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{0, 10}}), (ChannelStats{5, 10}));
    // Across the 20 s gap: 31 holds 30 (within 1.5 s), 32…48 have no value, 49 takes 50.
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{31, 48}}), (ChannelStats{30, 30}));
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{32, 48}}), std::nullopt);
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{31.5, 48.5}}), (ChannelStats{40, 50}));
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{49, 49}}), (ChannelStats{50, 50}));
    // After the last sample only strictly less than 1.5 s counts.
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{56.4, 57}}), (ChannelStats{55, 55}));
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{56.5, 70}}), std::nullopt);
    // Ranges add their samples together; the offset moves ride time onto the activity.
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{0, 0}, {10, 10}}), (ChannelStats{5, 10}));
    EXPECT_EQ(stats(extrasWithPower(10), ActivityMetric::power, {{0, 0}}), (ChannelStats{10, 10}));
}

TEST(RideExtrasStats, NothingWithoutActivityChannelOrRanges) {
    EXPECT_EQ(stats(RideExtras(), ActivityMetric::power, {{0, 10}}), std::nullopt);
    EXPECT_EQ(stats(extrasWithPower(), ActivityMetric::heartRate, {{0, 10}}), std::nullopt);
    EXPECT_EQ(stats(extrasWithPower(), ActivityMetric::power, {}), std::nullopt);
}

TEST(RideExtrasStats, NonFiniteAndHugeRangesEnd) {
    const RideExtras extras = extrasWithPower();
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{NAN, 10}, {0, NAN}}), std::nullopt);
    const auto all = stats(extras, ActivityMetric::power, {{-INFINITY, INFINITY}});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->maximum, 55);
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{-1e300, 1e300}}), all);
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{-3.5, 1}}), (ChannelStats{0.5, 0.5}));
    EXPECT_EQ(stats(extrasWithPower(NAN), ActivityMetric::power, {{0, 10}}), std::nullopt);
}

TEST(DataLaneLargest, LargestMagnitudeOverWindows) {
    DataLane lean;
    lean.rate = 10;
    for (int i = 0; i < 100; ++i)
        lean.values.push_back(static_cast<float>(-42 + 77 * i / 99.0));
    lean.values[50] = NAN;
    EXPECT_EQ(lean.largest({{0, 10}}), 42);
    EXPECT_NEAR(*lean.largest({{9.5, 10}}), 35, 1e-5);
    EXPECT_EQ(lean.largest({{20, 30}}), std::nullopt);
    EXPECT_EQ(lean.largest({{NAN, 5}, {20, 30}}), std::nullopt);
    EXPECT_EQ(lean.largest({{-INFINITY, INFINITY}}), 42);
    EXPECT_EQ(lean.largest({}), std::nullopt);
}

} // namespace
} // namespace vexa
