/*
 * Checks how chart data is sampled, scaled and put into words, for the trace charts and for the
 * elevation profile. Small helpers make a GPS series, a 10 Hz data lane or a linked activity from
 * a function of time, and the tests hand these to TraceData::make or ElevationProfile::make with a
 * time window and a number of steps. The results hold positions scaled to 0..1, so most checks are
 * about which range was chosen and what happens with a flat line, a gap or no data.
 */
#include "Widgets/TraceData.h"

#include "Widgets/ElevationProfile.h"
#include "platform/geo/Geo.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace vexa {
namespace {

// A series moving north at `speed` m/s for `duration` seconds, altitude from `alt(t)`.
TelemetrySeries northSeries(double duration, double speed, double (*alt)(double)) {
    // One fix a second with both ends included. `alt` is a plain function pointer, so a lambda
    // passed here must not capture anything.
    Telemetry telemetry;
    for (double t = 0; t <= duration + 1e-9; t += 1)
        telemetry.gps.push_back(
            {t, 46 + speed * t / geo::metresPerDegree, 7, alt(t), speed, std::nullopt, std::nullopt});
    return TelemetrySeries(telemetry, duration);
}

// Ignores the time, for a ride with no climb at all.
double flat(double) {
    return 500;
}
// One metre up each second; at the 5 m/s used below that is a 20 % slope.
double climb(double t) {
    return 500 + t;
}

// A lane of 10 Hz values `f(t)`.
DataLane lane(DataLaneKind kind, double duration, double (*f)(double)) {
    // Adding 0.1 over and over drifts slightly, so the count may be one off from duration × 10.
    // The windows used below end a second before the lane does and never read that last value.
    DataLane result;
    result.kind = kind;
    for (double t = 0; t < duration; t += 0.1)
        result.values.push_back(static_cast<float>(f(t)));
    return result;
}

// Extras with a single activity channel, sampled once a second up to and including `duration`.
// Position is marked missing for each sample, so the channel is the one thing a chart can take
// from it.
RideExtras withActivity(ActivityMetric metric, double duration, double (*f)(double)) {
    Activity activity("ride", Date{});
    std::vector<double> times;
    std::vector<double> values;
    for (double t = 0; t <= duration; t += 1) {
        times.push_back(t);
        values.push_back(f(t));
    }
    activity.times = times;
    activity.lat = std::vector<double>(values.size(), Activity::missing);
    activity.lon = std::vector<double>(values.size(), Activity::missing);
    activity.channels[metric] = values;
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(activity);
    return extras;
}

TEST(TraceData, ChartRangesByChannel) {
    const TelemetrySeries still = northSeries(60, 0, flat);
    // A window of no length has nothing to chart and gives an empty result.
    EXPECT_FALSE(TraceData::make(TraceChannel::speed, still, {}, {10, 10}, 480));
    const auto speed = TraceData::make(TraceChannel::speed, still, {}, {0, 60}, 480);
    ASSERT_TRUE(speed);
    // 480 steps have 481 edges, and both ends of the window are sampled.
    EXPECT_EQ(speed->times.size(), 481u);
    EXPECT_EQ(speed->yMin, 0);
    // A bike standing still would give a range of 0 to 0. The top is held at 1, so scaling doesn't
    // divide by zero and the points lie on the bottom edge.
    EXPECT_EQ(speed->yMax, 1);
    EXPECT_EQ(speed->points[100]->y, 0);

    const auto heart = TraceData::make(
        TraceChannel::heartRate, still,
        withActivity(ActivityMetric::heartRate, 60, [](double) { return 150.0; }), {0, 60}, 60);
    ASSERT_TRUE(heart);
    // Constant 150 is opened up to 148..152, and (150 - 148) / 4 puts the line at 0.5, the middle.
    // Heart rate does not start its axis at zero as speed does.
    EXPECT_EQ(heart->yMin, 148);
    EXPECT_EQ(heart->yMax, 152);
    EXPECT_EQ(heart->points[30]->y, 0.5);

    RideExtras small;
    // Leans of at most 3 degrees still get an axis of -5 to 5, so small wobbles don't fill the
    // chart. Upright is then at 5 / 10 = 0.5, which is the baseline.
    small.motion[DataLaneKind::lean] = lane(DataLaneKind::lean, 60, [](double t) { return 3 * std::sin(t); });
    const auto level = TraceData::make(TraceChannel::lean, still, small, {0, 59}, 100);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->yMin, -5);
    EXPECT_EQ(level->baseline(), 0.5);

    RideExtras deep;
    // 48 to one side and 41 to the other: the larger size sets both ends, so the axis stays even
    // about upright. The marked point is the deepest lean whatever its sign, here -48 at the very
    // start, at the bottom of the chart.
    deep.motion[DataLaneKind::lean] =
        lane(DataLaneKind::lean, 60, [](double t) { return t < 30 ? -48.0 : 41.0; });
    const auto lean = TraceData::make(TraceChannel::lean, still, deep, {0, 59}, 59);
    ASSERT_TRUE(lean);
    EXPECT_EQ(lean->yMin, -48);
    EXPECT_EQ(lean->yMax, 48);
    EXPECT_EQ(lean->highPoint.x, 0) << "the deepest lean is marked";
    EXPECT_EQ(lean->highPoint.y, 0);

    RideExtras gaps;
    // NaN stands for no reading. Points in the first half are empty rather than zero, while the
    // times keep their full count, so a chart can break its line there.
    gaps.motion[DataLaneKind::gForce] =
        lane(DataLaneKind::gForce, 10, [](double t) { return t < 5 ? NAN : 1.0; });
    const auto g = TraceData::make(TraceChannel::gForce, still, gaps, {0, 9}, 9);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->times.size(), 10u);
    EXPECT_FALSE(g->points[0]);
    EXPECT_TRUE(g->points[9]);
    // A channel is offered when its source is there, even with gaps in it: the G-force lane is,
    // and no engine data was given for RPM.
    EXPECT_FALSE(TraceData::available(TraceChannel::rpm, still, gaps));
    EXPECT_TRUE(TraceData::available(TraceChannel::gForce, still, gaps));
}

TEST(TraceData, Texts) {
    // This is not a fixture test, so it changes the default locale itself and must restore it at
    // the end. The checks between are EXPECT, which carry on after a failure; an ASSERT would
    // return early and leave en_US set.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    TraceData data;
    data.channel = TraceChannel::lean;
    // Lean is shown as its size in whole degrees, so the side is not in the text: -12.6 becomes
    // 13.
    EXPECT_EQ(data.format(-12.6, UnitSystem::metric), "13\u00B0");
    EXPECT_EQ(data.unit(UnitSystem::metric), "");
    data.channel = TraceChannel::rpm;
    // The same steps of 50 as on the RPM tile, so chart and tile agree.
    EXPECT_EQ(data.format(4537, UnitSystem::metric), "4,550");
    EXPECT_EQ(data.format(NAN, UnitSystem::metric), "--");
    data.channel = TraceChannel::speed;
    // Values are held in metres per second and converted when shown: 10 × 3.6 = 36.
    EXPECT_EQ(data.format(10, UnitSystem::metric), "36");
    EXPECT_EQ(data.unit(UnitSystem::imperial), "MPH");
    data.channel = TraceChannel::gForce;
    EXPECT_EQ(data.format(1.234, UnitSystem::metric), "1.23");
    icu::Locale::setDefault(previous, status);
}

TEST(ElevationProfile, SmoothedClimbAndPosition) {
    const TelemetrySeries series = northSeries(100, 5, climb);
    EXPECT_FALSE(ElevationProfile::make(series, {}, {5, 5}, 160));
    const auto profile = ElevationProfile::make(series, {}, {0, 100}, 100);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->x.size(), 101u);
    // On a steady climb the gain is just the last height less the first. Both come from the
    // smoothed heights, so the sum is not compared with the raw 100 m.
    EXPECT_NEAR(profile->gain.back(), profile->elevations.back() - profile->elevations.front(), 1e-9);
    // Times outside the window are held to its ends: before the start there is no position and no
    // gain, and after the end the full gain stays.
    EXPECT_EQ(profile->at(-5).x, 0);
    EXPECT_EQ(profile->at(-5).gain, 0);
    EXPECT_EQ(profile->at(500).x, 1);
    EXPECT_EQ(profile->at(500).gain, profile->gain.back());
    EXPECT_NEAR(profile->at(50).x, 0.5, 0.02);

    const auto level = ElevationProfile::make(northSeries(100, 5, flat), {}, {0, 100}, 20);
    ASSERT_TRUE(level);
    // A level road has no height range to divide by, so the line is put in the middle.
    for (double y : level->y)
        EXPECT_EQ(y, 0.5);
    EXPECT_EQ(level->gain.back(), 0);

    const TelemetrySeries none(Telemetry{}, 100);
    // Without GPS there is no distance and no height. An altitude channel alone is enough for a
    // profile, but then the width is shared out by time: step 5 of 10 lies at 0.5.
    EXPECT_FALSE(ElevationProfile::make(none, {}, {0, 100}, 20));
    const auto byTime =
        ElevationProfile::make(none, withActivity(ActivityMetric::altitude, 100, climb), {0, 100}, 10);
    ASSERT_TRUE(byTime);
    EXPECT_NEAR(byTime->x[5], 0.5, 1e-9) << "x runs with time";
}

} // namespace
} // namespace vexa
