/*
 * Checks the readings RideExtras gives at a ride time, from a recorded activity and from an engine
 * analysis. Activity times are shifted by activityOffset, engine times are turned into frames by
 * the analysis rate, and a missing source gives an empty result.
 */
#include "Lanes/RideExtras.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// An activity with one row a second and the given power column.
Activity activityWithPower(std::vector<double> power) {
    Activity activity("ride", Date{});
    std::vector<double> times;
    for (size_t i = 0; i < power.size(); ++i)
        times.push_back(static_cast<double>(i));
    activity.times = times;
    // Positions are marked missing but keep one entry per row, like the times and the power
    // column.
    activity.lat = std::vector<double>(power.size(), Activity::missing);
    activity.lon = std::vector<double>(power.size(), Activity::missing);
    activity.channels[ActivityMetric::power] = std::move(power);
    return activity;
}

TEST(RideExtras, ActivityValuesAndThreeSecondPower) {
    const double nan = Activity::missing;
    RideExtras gaps;
    gaps.activity = std::make_shared<const Activity>(activityWithPower({nan, nan, nan}));
    // The channel exists, but a column without a single number counts as not there.
    EXPECT_FALSE(gaps.has(ActivityMetric::power));
    EXPECT_FALSE(gaps.value(ActivityMetric::power, 1));
    EXPECT_FALSE(gaps.power3s(1));

    // Rows 30 s apart are beyond the 10 s gap rule; 200 W at 9 s and 300 W at 11 s are read within 1.5 s.
    Activity sparse("ride", Date{});
    sparse.times = {0, 9, 11, 40};
    sparse.lat = std::vector<double>(4, nan);
    sparse.lon = std::vector<double>(4, nan);
    sparse.channels[ActivityMetric::power] = {nan, 200, 300, nan};
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(sparse);
    extras.activityOffset = 5;
    EXPECT_TRUE(extras.has(ActivityMetric::power));
    // Ride time 5 plus offset 5 is activity second 10, between the rows at 9 and 11: (200 + 300) /
    // 2 = 250.
    EXPECT_EQ(extras.power3s(5), 250);
    EXPECT_FALSE(RideExtras().power3s(5));
}

TEST(RideExtras, EngineReadings) {
    EngineAnalysis engine;
    // Ten frames a second, so frame 12 is 1.2 s and 1.25 s is halfway to frame 13.
    engine.rate = 10;
    engine.rpm.assign(20, 0);
    engine.rpm[12] = 4000;
    engine.rpm[13] = 5000;
    engine.source.assign(20, 1);
    engine.source[13] = 2;
    engine.line.assign(20, -1);
    engine.line[12] = 1;
    engine.lines.resize(2);
    RideExtras extras;
    extras.engine = engine;
    EXPECT_DOUBLE_EQ(*extras.rpm(1.25), 4500);
    EXPECT_FALSE(extras.rpm(-0.1));
    EXPECT_TRUE(extras.rpmEstimated(1.3));
    EXPECT_FALSE(extras.rpmEstimated(1.2));
    EXPECT_EQ(extras.gear(1.2), 2);
    EXPECT_EQ(extras.gear(1.3), std::nullopt);
    EXPECT_TRUE(extras.hasGear());
    EXPECT_TRUE(extras.hasRPM());

    extras.engine->rpm[13] = 0;
    EXPECT_FALSE(extras.rpm(1.25)) << "nearest frame 13 has no RPM";
    // The nearest frame is 12. Its neighbour holds 0, meaning no reading, so 4000 isn't blended
    // with it.
    EXPECT_EQ(extras.rpm(1.24), 4000);
    EXPECT_FALSE(RideExtras().rpmEstimated(1));
    EXPECT_TRUE(RideExtras().isEmpty());
}

} // namespace
} // namespace vexa
