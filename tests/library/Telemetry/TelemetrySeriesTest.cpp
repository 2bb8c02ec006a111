/*
 * Checks how TelemetrySeries turns scattered GPS fixes into samples ten times a second. Most tests
 * make fixes with track() or north(), which move straight north at a chosen speed so that
 * distances and positions are known in advance. clean() is tested first, since it decides which
 * fixes survive, and then the values computed from them: speed, distance, moving time and the fix
 * flag. The last tests cover looking up samples and states by time, including times outside the
 * recording.
 */
#include "Telemetry/TelemetrySeries.h"

#include "Telemetry/GPXTrack.h"
#include "platform/geo/Geo.h"
#include "support/Fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa;

namespace {

constexpr double lat0 = 46.0;
constexpr double lon0 = 7.0;

// A fix `metres` north of the origin at `time`.
GPSPoint north(double time, double metres, std::optional<double> speed = std::nullopt) {
    return GPSPoint{time, lat0 + metres / geo::metresPerDegree, lon0, 500, speed, std::nullopt, std::nullopt};
}

// Fixes every `step` seconds from `from` to `to`, moving north at `velocity`.
std::vector<GPSPoint> track(double from, double to, double step, double velocity, bool withSpeed) {
    // The small tolerance keeps the last fix when repeated adding of `step` lands just above `to`.
    // Positions depend on the time itself, so a track starting at 8 s does not start at the
    // origin.
    std::vector<GPSPoint> points;
    for (double t = from; t <= to + 1e-9; t += step)
        points.push_back(north(t, velocity * t, withSpeed ? std::optional(velocity) : std::nullopt));
    return points;
}

Telemetry withGPS(std::vector<GPSPoint> points) {
    Telemetry telemetry;
    telemetry.gps = std::move(points);
    return telemetry;
}

std::vector<double> times(const std::vector<GPSPoint>& points) {
    std::vector<double> result;
    for (const auto& p : points)
        result.push_back(p.time);
    return result;
}

} // namespace

TEST(TelemetrySeries, SampleCountFollowsTheDuration) {
    struct Case {
        double duration;
        size_t count;
    };
    // Samples are 0.1 s apart and cover the whole duration: 123.4 rounds up to 124 steps, plus the
    // one at 0 gives 125. Zero, negative and NaN durations keep that one sample, and huge ones are
    // capped at 48 hours.
    const Case cases[] = {{12.34, 125}, {0, 1}, {-5, 1}, {std::nan(""), 1}, {1e12, 48 * 3600 * 10 + 1}};
    for (const Case& c : cases) {
        TelemetrySeries series(Telemetry{}, c.duration);
        EXPECT_EQ(series.count(), c.count) << c.duration;
        EXPECT_EQ(series.distance().size(), c.count);
        EXPECT_EQ(series.hasFix().size(), c.count);
    }
}

TEST(TelemetrySeries, UnusableGPSGivesAnInvalidAllZeroSeries) {
    // The second track has usable fixes but lasts only 0.8 s, too short a run to count.
    for (const auto& points : {std::vector<GPSPoint>{}, track(2, 2.8, 0.2, 5, true)}) {
        TelemetrySeries series(withGPS(points), 10);
        EXPECT_FALSE(series.isValid());
        EXPECT_EQ(series.maxSpeed(), 0);
        for (double t : {0.0, 1.0, 5.55, 100.0})
            EXPECT_EQ(series.state(t), TelemetryState{});
        for (bool fix : series.hasFix())
            EXPECT_FALSE(fix);
    }
}

TEST(TelemetrySeries, CleanFiltersImplausibleFixes) {
    // Each case changes one thing in an otherwise good fix, so the outcome can be put down to that
    // change.
    auto with = [](auto change) {
        GPSPoint p = north(1, 10);
        change(p);
        return p;
    };
    struct Case {
        GPSPoint point;
        bool kept;
    };
    // The limits themselves are still accepted: a dop of 10 and a speed of 100 stay. Latitude 0
    // alone is a real place, while 0 for both coordinates is dropped.
    const Case cases[] = {
        {with([](GPSPoint&) {}), true},
        {with([](GPSPoint& p) { p.lat = 0, p.lon = 0; }), false},
        {with([](GPSPoint& p) { p.lat = 0; }), true},
        {with([](GPSPoint& p) { p.fix = 1; }), false},
        {with([](GPSPoint& p) { p.fix = 2; }), true},
        {with([](GPSPoint& p) { p.dop = 12; }), false},
        {with([](GPSPoint& p) { p.dop = 10; }), true},
        {with([](GPSPoint& p) { p.speed = 120; }), false},
        {with([](GPSPoint& p) { p.speed = 100; }), true},
        {with([](GPSPoint& p) { p.speed = std::numeric_limits<double>::infinity(); }), false},
        {with([](GPSPoint& p) { p.lon = std::nan(""); }), false},
        {with([](GPSPoint& p) { p.time = std::nan(""); }), false},
    };
    for (const Case& c : cases) {
        // Two such fixes 2 s apart form a run long enough to survive.
        GPSPoint later = c.point;
        later.time = std::isfinite(c.point.time) ? c.point.time + 2 : c.point.time;
        auto cleaned = TelemetrySeries::clean({c.point, later});
        EXPECT_EQ(cleaned.size(), c.kept ? 2u : 0u) << testing::PrintToString(c.point);
    }
}

TEST(TelemetrySeries, CleanSortsStablyAndDropsJumpsAgainstTheLastAcceptedFix) {
    GPSPoint a = north(0, 0), jump = north(1, 150), b = north(2, 20), twin = north(2, 21), c = north(3, 30);
    // Sorted by time, the jump lies 150 m from `a` after 1 s and is dropped. `b` is then measured
    // against `a`, 20 m in 2 s; measured against the jump it would look like 130 m in 1 s. `twin`
    // shares its time with `b` and stays behind it, as in the input.
    auto cleaned = TelemetrySeries::clean({c, jump, b, a, twin});
    ASSERT_EQ(cleaned.size(), 4u);
    EXPECT_EQ(cleaned[0], a);
    EXPECT_EQ(cleaned[1], b);
    EXPECT_EQ(cleaned[2], twin);
    EXPECT_EQ(cleaned[3], c);
}

TEST(TelemetrySeries, CleanSplitsRunsAndDropsShortOnes) {
    struct Case {
        std::vector<double> times;
        std::vector<double> kept;
    };
    // In the second case a split would leave two runs of 0.5 s, both too short, so keeping all
    // four fixes proves there was none. For the 5 s logger the limit is 12.5 s, 2.5 times the
    // usual spacing: the step from 10 to 22 holds, but 50 ends up alone and goes.
    const Case cases[] = {
        {{0, 1, 4, 5}, {0, 1, 4, 5}},         // 3 s gap splits, both runs last 1 s
        {{0, 0.5, 3, 3.5}, {0, 0.5, 3, 3.5}}, // exactly 2.5 s does not split
        {{0, 0.8, 4, 5}, {4, 5}},             // a run of 0.8 s goes
        {{0, 1, 10}, {0, 1}},                 // a lone fix never survives
        {{5}, {}},
        // A logger writing every 5 s: gaps up to 12.5 s keep the run together.
        {{0, 5, 10, 22, 27, 50}, {0, 5, 10, 22, 27}},
        {{0, 5, 10, 23, 28}, {0, 5, 10, 23, 28}},
    };
    for (const Case& c : cases) {
        std::vector<GPSPoint> points;
        // Moving at 1 m/s keeps the jump filter out of it; only the times matter here.
        for (double t : c.times)
            points.push_back(north(t, t));
        EXPECT_EQ(times(TelemetrySeries::clean(points)), c.kept);
    }
}

TEST(TelemetrySeries, SparseLoggerTrackGivesAValidSeries) {
    // Real GPX logs with fixes 4 to 18 s apart.
    const auto points = GPX::parseFile(vexa::test::fixture("gpx/track-with-empty-segment.gpx"));
    ASSERT_EQ(points.size(), 9u);
    const double span = (points.back().date - points.front().date).count();
    TelemetrySeries series(GPX::telemetry(points, points.front().date, span, 0, false), span);
    EXPECT_TRUE(series.isValid());
    EXPECT_TRUE(series.state(20).hasFix);
    EXPECT_FALSE(series.state(40).hasFix); // a lone fix at 49 s between gaps of 18 and 26 s does not count
    EXPECT_NEAR(series.distance().back(), 77.5, 1);
}

TEST(TelemetrySeries, MovingAverageShrinksAtTheEnds) {
    auto smoothed = TelemetrySeries::movingAverage({0, 0, 0, 10, 0, 0, 0}, 7);
    // The full window takes three values on each side. At the first position four values remain,
    // 10 / 4 = 2.5, then 10 / 5 = 2, up to 10 / 7 in the middle.
    const std::vector<double> expected{2.5, 2, 10.0 / 6, 10.0 / 7, 10.0 / 6, 2, 2.5};
    ASSERT_EQ(smoothed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(smoothed[i], expected[i], 1e-12);
    EXPECT_EQ(TelemetrySeries::movingAverage({1, 9}, 7), (std::vector<double>{1, 9}));
    EXPECT_EQ(TelemetrySeries::movingAverage({1, 9, 3}, 1), (std::vector<double>{1, 9, 3}));
}

TEST(TelemetrySeries, OwnSpeedsAreUsedOnlyWhenEveryFixHasOne) {
    // Reported 5 m/s while really moving at 8 m/s.
    auto reported = track(0, 20, 1, 8, true);
    for (auto& p : reported)
        p.speed = 5;
    TelemetrySeries own(withGPS(reported), 20);
    EXPECT_NEAR(own.state(10).speed, 5, 1e-9);

    // One missing speed is enough to switch the whole series to speeds worked out from the
    // positions, which here are 8 m/s.
    reported[7].speed.reset();
    TelemetrySeries derived(withGPS(reported), 20);
    EXPECT_NEAR(derived.state(10).speed, 8, 1e-6);
    EXPECT_NEAR(derived.state(10).heading, 0, 1e-6);
    EXPECT_NEAR(derived.maxSpeed(), 8, 1e-6);
}

TEST(TelemetrySeries, DistanceAndMovingTimeThresholds) {
    struct Case {
        double speed;
        double distancePerSample;
        double movingPerSample;
    };
    // Each step lasts 0.1 s. Below 0.5 m/s nothing is added to the distance, while 0.5 m/s itself
    // adds 0.05 m. Moving time needs more: 1.0 m/s does not count yet, 2.0 does. Ten seconds make
    // 100 steps.
    const Case cases[] = {{0.4, 0, 0}, {0.5, 0.05, 0}, {1.0, 0.1, 0}, {2.0, 0.2, 0.1}};
    for (const Case& c : cases) {
        auto points = track(0, 10, 0.5, c.speed, true);
        TelemetrySeries series(withGPS(points), 10);
        ASSERT_TRUE(series.isValid());
        EXPECT_NEAR(series.distance().back(), 100 * c.distancePerSample, 1e-9) << c.speed;
        EXPECT_NEAR(series.movingTime().back(), 100 * c.movingPerSample, 1e-9) << c.speed;
    }
}

TEST(TelemetrySeries, FixFlagCoversGapsUpToThirtySeconds) {
    // Rounding to the nearest sample matters because t * 10 can fall just below the whole number.
    auto fixAt = [](const TelemetrySeries& s, double t) {
        return bool(s.hasFix()[size_t(std::lround(t * 10))]);
    };
    // The 40 s between 10 and 50 are too long to bridge, so the flag reaches just 3 s beyond each
    // group: 5 to 13 and 47 to 55.
    auto far = track(8, 10, 0.5, 1, true);
    auto later = track(50, 52, 0.5, 1, true);
    far.insert(far.end(), later.begin(), later.end());
    TelemetrySeries series(withGPS(far), 60);
    for (double t : {5.0, 9.0, 13.0, 47.0, 51.0, 55.0})
        EXPECT_TRUE(fixAt(series, t)) << t;
    for (double t : {0.0, 4.9, 13.1, 30.0, 46.9, 55.1, 60.0})
        EXPECT_FALSE(fixAt(series, t)) << t;

    // Here the gap from 10 to 35 is 25 s and is covered throughout, with the same 3 s added at the
    // outer ends: 5 to 40.
    auto near = track(8, 10, 0.5, 1, true);
    auto soon = track(35, 37, 0.5, 1, true);
    near.insert(near.end(), soon.begin(), soon.end());
    TelemetrySeries bridged(withGPS(near), 60);
    for (double t = 5; t <= 40; t += 0.1)
        EXPECT_TRUE(fixAt(bridged, t)) << t;
    EXPECT_FALSE(fixAt(bridged, 40.1));
}

TEST(TelemetrySeries, IndexQueriesAreClamped) {
    TelemetrySeries series(Telemetry{}, 9.85);
    ASSERT_EQ(series.count(), 100u);
    using Range = std::pair<size_t, size_t>;
    // The start is rounded down and the end up, so the range encloses the times: 20.5 gives 20 and
    // 30.1 gives 31. A reversed range shrinks to its start, and NaN as a start counts as 0.
    EXPECT_EQ(series.indexRange(2.05, 3.01), Range(20, 31));
    EXPECT_EQ(series.indexRange(5, 1), Range(50, 50));
    EXPECT_EQ(series.indexRange(-4, 20), Range(0, 99));
    EXPECT_EQ(series.indexRange(std::nan(""), std::numeric_limits<double>::infinity()), Range(0, 99));
    EXPECT_EQ(series.index(-1), 0);
    EXPECT_EQ(series.index(20), 99);
    EXPECT_EQ(series.index(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(series.index(2.5), 25);
}

TEST(TelemetrySeries, StateInterpolatesBetweenSamplesAndHoldsAtTheEnds) {
    auto points = track(0, 10, 0.5, 4, true);
    TelemetrySeries series(withGPS(points), 10);
    // 0.25 s lies halfway between samples 2 and 3, so its values must be the mean of theirs.
    auto s2 = series.state(0.2), s3 = series.state(0.3), mid = series.state(0.25);
    EXPECT_NEAR(mid.lat, (s2.lat + s3.lat) / 2, 1e-12);
    EXPECT_NEAR(mid.distance, (s2.distance + s3.distance) / 2, 1e-12);
    EXPECT_EQ(series.state(25), series.state(10));
    EXPECT_EQ(series.state(-3), series.state(0));
    // Five seconds at 4 m/s are 20 m north of the origin.
    EXPECT_NEAR(series.state(5).lat, lat0 + 20 / geo::metresPerDegree, 1e-12);
    EXPECT_NEAR(series.state(5).alt, 500, 1e-9);
    EXPECT_TRUE(series.state(5).hasFix);
}
