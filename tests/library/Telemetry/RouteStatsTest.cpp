/*
 * Checks the figures RouteStats derives from a stretch of a ride. ride() makes up GPS fixes along
 * a straight line and builds a TelemetrySeries from them, whose stats() is then asked about a time
 * range. The altitude function passed in decides what climbing should be found. The last test
 * calls the climbing and averaging helpers directly with short lists that can be worked out by
 * hand.
 */
#include "Telemetry/RouteStats.h"

#include "Telemetry/TelemetrySeries.h"
#include "platform/geo/Geo.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// A ride north at 10 m/s with GPS at 10 Hz from `from` to `to` seconds; the
// altitude is `altitude(t)`.
TelemetrySeries ride(double duration, double from, double to, double (*altitude)(double)) {
    Telemetry telemetry;
    // Counting tenths as integers and dividing keeps each time free of the rounding error that
    // repeated adding of 0.1 would build up.
    for (int i = static_cast<int>(from * 10); i <= static_cast<int>(to * 10); ++i) {
        const double t = i / 10.0;
        telemetry.gps.push_back(GPSPoint{t, 46 + 10 * t / geo::metresPerDegree, 7, altitude(t), 10.0,
                                         std::nullopt, std::nullopt});
    }
    return TelemetrySeries(telemetry, duration);
}

// Swings 3 m either way about every 9 s, which smoothing has to flatten before climbing is
// counted.
double wiggle(double t) {
    return 500 + 3 * std::sin(t * 0.7);
}

double ramp(double t) {
    return 100 + t; // 1 m a second
}

TEST(RouteStats, StraightLineWithWiggleClimbsNothing) {
    const TelemetrySeries series = ride(600, 0, 600, wiggle);
    const RouteStats stats = series.stats({0, 600});
    EXPECT_TRUE(stats.hasGPS);
    EXPECT_EQ(stats.duration, 600);
    EXPECT_NEAR(stats.distance, 6000, 30);
    EXPECT_NEAR(stats.movingTime, 600, 1);
    EXPECT_NEAR(*stats.topSpeed, 10, 0.1);
    EXPECT_EQ(stats.elevationGain, 0);
    EXPECT_EQ(stats.elevationLoss, 0);
    EXPECT_NEAR(*stats.highestPoint, 500, 3);
    EXPECT_NEAR(stats.start->lat, 46, 1e-9);
    EXPECT_GT(stats.end->lat, stats.start->lat);
}

TEST(RouteStats, RampCountsItsClimbOnceSmoothed) {
    const TelemetrySeries series = ride(300, 0, 300, ramp);
    const RouteStats stats = series.stats({0, 300});
    // The smoothed ends are pulled 7.5 m in, so about 300 - 15 metres count.
    EXPECT_NEAR(*stats.elevationGain, 285, 6);
    EXPECT_EQ(stats.elevationLoss, 0);
    EXPECT_NEAR(*stats.highestPoint, 392.5, 1);
}

TEST(RouteStats, RangesAreCutToTheRide) {
    const TelemetrySeries series = ride(10, 0, 10, wiggle);
    // A range reaching beyond the ride is cut to 0 to 10, also with infinite ends. A NaN end gives
    // empty stats, and a reversed range has no duration.
    EXPECT_EQ(series.stats({-5, 20}).duration, 10);
    EXPECT_EQ(series.stats({-INFINITY, INFINITY}).duration, 10);
    EXPECT_EQ(series.stats({NAN, 5}), RouteStats());
    EXPECT_EQ(series.stats({8, 3}).duration, 0);
}

TEST(RouteStats, RangesWithoutFixesOrGPS) {
    const TelemetrySeries gap = ride(100, 50, 100, wiggle);
    // The first fix is at 50 s, so this range has a length but no position.
    const RouteStats none = gap.stats({0, 40});
    EXPECT_FALSE(none.hasGPS);
    EXPECT_EQ(none.duration, 40);
    EXPECT_EQ(none.distance, 0);
    EXPECT_FALSE(none.topSpeed);
    EXPECT_FALSE(none.start);

    const TelemetrySeries invalid(Telemetry{}, 30);
    RouteStats expected;
    expected.duration = 10;
    EXPECT_EQ(invalid.stats({0, 10}), expected);
}

TEST(RouteStats, OneFixSample) {
    const TelemetrySeries gap = ride(100, 50, 100, wiggle);
    const auto& fixes = gap.hasFix();
    const size_t first = static_cast<size_t>(std::find(fixes.begin(), fixes.end(), true) - fixes.begin());
    // Keeps the unsigned subtraction below from wrapping.
    ASSERT_GT(first, 2u);
    // Samples are 0.1 s apart, so the range spans three of them and only the last has a fix. Start
    // and end are then the same point, and one altitude is too few for a gain or loss.
    const RouteStats one = gap.stats({(first - 2) / 10.0, first / 10.0});
    ASSERT_TRUE(one.hasGPS);
    EXPECT_EQ(one.start, one.end);
    EXPECT_EQ(*one.highestPoint, gap.alt()[first]);
    EXPECT_FALSE(one.elevationGain);
    EXPECT_FALSE(one.elevationLoss);
}

TEST(RouteStats, ClimbingAndMovingAverageEdges) {
    EXPECT_EQ(RouteStats::climbing({100, 100}, 300), 0);
    EXPECT_FALSE(RouteStats::climbing({100}, 300));
    EXPECT_EQ(RouteStats::climbing({100, 104.9, 100, 104.9}, 1), 0);
    // Swings of 4.9 m are ignored above, while these are large enough: 95 to 101 and 90 to 96 each
    // add 6.
    EXPECT_EQ(RouteStats::climbing({100, 95, 101, 90, 96}, 1), 12);
    EXPECT_EQ(RouteStats::movingAverage({1, 2}, 300), (std::vector<double>{1, 2}));
    EXPECT_EQ(RouteStats::movingAverage({1, 2, 3}, 1), (std::vector<double>{1, 2, 3}));
    // A window of 2 reaches one value to each side and shrinks at the ends: (0 + 3) / 2 = 1.5,
    // then (0 + 3 + 6) / 3 = 3.
    EXPECT_EQ(RouteStats::movingAverage({0, 3, 6, 9}, 2), (std::vector<double>{1.5, 3, 6, 7.5}));
}

} // namespace
} // namespace vexa
