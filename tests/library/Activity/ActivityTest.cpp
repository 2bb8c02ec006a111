#include "Activity/Activity.h"

#include "Core/TextCap.h"
#include "platform/geo/Geo.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace vexa {
namespace {

using M = ActivityMetric;
constexpr double nan = Activity::missing;

const Date base = Date(std::chrono::duration<double>(1714557600)); // 2024-05-01 10:00:00 UTC

Date at(double seconds) {
    return base + std::chrono::duration<double>(seconds);
}

Activity::Sample sample(double seconds, std::initializer_list<std::pair<M, double>> values = {},
                        double lat = nan, double lon = nan) {
    Activity::Sample s(at(seconds));
    s.lat = lat;
    s.lon = lon;
    for (auto [metric, value] : values)
        s.setValue(metric, value);
    return s;
}

Activity build(std::vector<Activity::Sample> samples, std::vector<Date> laps = {}) {
    return *Activity::build("ride", std::move(samples), laps);
}

// Rows one second apart heading north, `step` metres each.
std::vector<Activity::Sample> northward(int count, double step,
                                        std::initializer_list<std::pair<M, double>> values = {}) {
    std::vector<Activity::Sample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(sample(i, values, 45 + i * step / geo::metresPerDegree, 7));
    return samples;
}

TEST(ActivityMetricTest, NamesAndRawValues) {
    EXPECT_EQ(title(M::altitude), "Elevation");
    EXPECT_EQ(shortName(M::altitude), "elevation");
    EXPECT_EQ(shortName(M::heartRate), "HR");
    EXPECT_EQ(title(M::grade), "Gradient");
    for (M metric : allActivityMetrics)
        EXPECT_EQ(activityMetric(rawValue(metric)), metric);
    EXPECT_EQ(activityMetric("HeartRate"), std::nullopt);
    EXPECT_EQ(activityMetric("elevation"), std::nullopt);
}

TEST(ActivityTest, BuildOrdersMergesAndDropsEmptyChannels) {
    EXPECT_FALSE(Activity::build("x", {}, {}));

    auto one = build({sample(5, {{M::heartRate, 100}})});
    EXPECT_EQ(one.count(), 1u);
    EXPECT_EQ(one.duration(), 0);
    EXPECT_EQ(one.metrics(), std::vector<M>{M::heartRate});

    auto activity = build({
        sample(2, {{M::power, 200}, {M::heartRate, nan}}),
        sample(1.0005, {{M::heartRate, nan}}, 46, 8), // merges into the row at 1 s
        sample(1, {{M::heartRate, 120}}),
        sample(1.0005, {{M::heartRate, 125}}), // same date: input order decides
        sample(0, {{M::temperature, nan}}),
        sample(1.002, {{M::cadence, 90}}),
    });
    EXPECT_EQ(activity.start, at(0));
    ASSERT_EQ(activity.count(), 4u);
    EXPECT_NEAR(activity.times[2], 1.002, 1e-6); // dates hold about 0.2 µs near 2024
    EXPECT_EQ(activity.times[3], 2);
    EXPECT_EQ(activity.channels.at(M::heartRate)[1], 125);
    EXPECT_EQ(activity.lat[1], 46);
    EXPECT_EQ(activity.lon[1], 8);
    EXPECT_FALSE(activity.channels.contains(M::temperature));
    // One fix is enough for a distance of 0.
    EXPECT_EQ(activity.metrics(), (std::vector<M>{M::distance, M::heartRate, M::cadence, M::power}));
}

TEST(ActivityTest, LapMarksAfterTheFirstSecond) {
    auto activity = build({sample(0), sample(10)}, {at(5), at(-3), at(0), at(0.5), at(1.5), at(20)});
    EXPECT_EQ(activity.laps, (std::vector<double>{1.5, 5, 20}));
}

TEST(ActivityTest, DistanceFromPositionsSkipsJumps) {
    auto samples = northward(5, 10);
    samples[2].lat += 500 / geo::metresPerDegree; // one fix 500 m off
    auto activity = build(samples);
    const auto& distance = activity.channels.at(M::distance);
    EXPECT_NEAR(distance[0], 0, 1e-9);
    EXPECT_NEAR(distance[1], 10, 1e-6);
    EXPECT_TRUE(std::isnan(distance[2]));
    EXPECT_NEAR(distance[3], 30, 1e-6);
    EXPECT_NEAR(distance[4], 40, 1e-6);
    EXPECT_NEAR(activity.channels.at(M::speed)[3], 10, 1e-6);
    EXPECT_TRUE(std::isnan(activity.channels.at(M::speed)[4])); // its window starts on the jump
}

TEST(ActivityTest, DistanceFromSpeedAddsNothingAcrossHoles) {
    std::vector<Activity::Sample> samples;
    for (double t : {0, 1, 2, 14, 15})
        samples.push_back(sample(t, {{M::speed, 10}}));
    auto activity = build(samples);
    EXPECT_EQ(activity.channels.at(M::distance), (std::vector<double>{0, 10, 20, 20, 30}));
    EXPECT_EQ(activity.channels.at(M::speed), (std::vector<double>(5, 10)));
}

TEST(ActivityTest, DerivedSpeedIsNeverNegative) {
    auto activity = build(
        {sample(0, {{M::distance, 100}}), sample(1, {{M::distance, 90}}), sample(2, {{M::distance, 80}})});
    EXPECT_EQ(activity.channels.at(M::speed), (std::vector<double>{0, 0, 0}));
}

TEST(ActivityTest, GradientOverTwentyMetresEachSide) {
    struct Case {
        double rise; // metres per 10 m row
        double expected;
    };
    for (Case c : {Case{0.5, 5}, Case{6, 40}, Case{-6, -40}}) {
        std::vector<Activity::Sample> samples;
        for (int i = 0; i < 30; ++i)
            samples.push_back(sample(i, {{M::distance, 10.0 * i}, {M::altitude, c.rise * i}}));
        auto activity = build(samples);
        const auto& grade = activity.channels.at(M::grade);
        // Rows whose smoothing window is whole on both run ends.
        for (std::size_t i = 7; i <= 22; ++i)
            EXPECT_NEAR(grade[i], c.expected, 1e-9) << i;
    }
    // Rows whose window spans 8 m or less get nothing.
    std::vector<Activity::Sample> slow;
    for (int i = 0; i < 10; ++i)
        slow.push_back(sample(i, {{M::distance, 0.5 * i}, {M::altitude, 100.0 + i}}));
    EXPECT_FALSE(build(slow).has(M::grade));
}

TEST(ActivityTest, GradientWindowsStopAtHolesAndFallingDistances) {
    std::vector<Activity::Sample> samples;
    for (int i = 0; i < 40; ++i) {
        double distance = i == 20 ? nan : i == 30 ? 0 : 10.0 * i;
        samples.push_back(sample(i, {{M::distance, distance}, {M::altitude, 0.3 * i}}));
    }
    const auto grade = build(samples).channels.at(M::grade);
    EXPECT_NEAR(grade[10], 3, 1e-9);
    // Row 21 starts a run after the hole: its window reaches only forward, 20 m.
    EXPECT_NEAR(grade[21], 100 * (0.3 * 2) / 20, 1e-9);
    // Row 29's window ends before the distance falls back to 0 at row 30.
    EXPECT_NEAR(grade[29], 100 * (0.3 * 2) / 20, 1e-9);
    EXPECT_TRUE(std::isnan(grade[20]));
    // Row 30 (distance 0) reaches back over every larger distance up to the
    // hole: a run of -210 m gives nothing.
    EXPECT_TRUE(std::isnan(grade[30]));
}

// A long standstill puts every row inside every window; finding the window
// ends must not walk the rows (this would take hours if it did).
TEST(ActivityTest, GradientOverALongStandstillStaysFast) {
    std::vector<Activity::Sample> samples;
    for (int i = 0; i < 200000; ++i)
        samples.push_back(
            sample(i, {{M::distance, i == 0 ? 50.0 : 40.0}, {M::altitude, 100}, {M::speed, 0}}));
    auto activity = build(samples);
    EXPECT_FALSE(activity.has(M::grade));
}

// A 2 km loop whose altitude rises and falls as a sine, 3.3 % at its
// steepest, ridden at up to 10 m/s with one row a second; the rider stands
// for 30 s before setting off and for 20 s half-way round, where the fixes
// wander by up to `wander` metres north and east of the spot.
std::vector<Activity::Sample> loopWithStops(double wander) {
    constexpr double pi = 3.14159265358979;
    constexpr double length = 2000;
    constexpr double radius = length / (2 * pi);
    const double swing = 0.033 * radius;
    std::vector<Activity::Sample> samples;
    double along = 0;
    double speed = 0;
    for (int i = 0; i < 260; ++i) {
        const bool standing = i <= 30 || (i > 130 && i <= 150);
        speed = standing ? 0 : std::min(speed + 3, 10.0);
        along += speed;
        const double a = along / radius;
        const double north = standing ? wander * std::sin(i * 2.3) : 0;
        const double east = standing ? wander * std::cos(i * 1.7) : 0;
        samples.push_back(
            sample(i, {{M::altitude, 500 + swing * std::sin(a)}},
                   45 + (radius * std::sin(a) + north) / geo::metresPerDegree,
                   7 + (radius * (1 - std::cos(a)) + east) / geo::metresPerDegree / std::cos(pi / 4)));
    }
    return samples;
}

// A receiver standing still wanders: a stop is the rider gaining less ground
// than a walk, not the distance repeating exactly.
TEST(ActivityTest, GradientNeedsTheRiderToMove) {
    for (double wander : {0.0, 0.5}) {
        const auto grade = build(loopWithStops(wander)).channels.at(M::grade);
        // No gradient while standing.
        for (int i : {0, 15, 140})
            EXPECT_TRUE(std::isnan(grade[i])) << wander << " m, row " << i;
        // Elsewhere the loop's slope, right up to a stop and from a set-off,
        // never steeper than it is.
        for (int i : {31, 33, 45, 100, 115, 131, 151, 170, 250})
            EXPECT_TRUE(std::isfinite(grade[i])) << wander << " m, row " << i;
        for (double g : grade)
            EXPECT_FALSE(std::fabs(g) > 3.3) << wander << " m: " << g;
    }
}

// A straight 15 % climb north at 1 m/s, one row a second, with a stop of
// 30 s half-way up: with positions that wander by up to half a metre north
// and east at the stop, or with only the distance the device recorded.
std::vector<Activity::Sample> slowClimbWithStop(bool positions) {
    std::vector<Activity::Sample> samples;
    double along = 0;
    for (int i = 0; i < 200; ++i) {
        const bool standing = i > 90 && i <= 120;
        if (!standing) along += 1;
        const double altitude = 500 + 0.15 * along;
        if (!positions) {
            samples.push_back(sample(i, {{M::distance, along}, {M::altitude, altitude}}));
            continue;
        }
        const double north = standing ? 0.5 * std::sin(i * 2.3) : 0;
        const double east = standing ? 0.5 * std::cos(i * 1.7) : 0;
        samples.push_back(sample(i, {{M::altitude, altitude}}, 45 + (along + north) / geo::metresPerDegree,
                                 7 + east / geo::metresPerDegree / std::cos(std::numbers::pi / 4)));
    }
    return samples;
}

// Riding slowly up a steep climb is no stop: what tells them apart is the
// ground the rider gains, not the distance a wandering receiver adds up.
TEST(ActivityTest, ASlowClimbHasItsGradient) {
    for (bool positions : {true, false}) {
        const auto grade = build(slowClimbWithStop(positions)).channels.at(M::grade);
        for (int i : {30, 45, 60, 150, 170, 190})
            EXPECT_NEAR(grade[i], 15, 1.5) << (positions ? "positions" : "distance") << ", row " << i;
        for (int i : {95, 105, 115})
            EXPECT_TRUE(std::isnan(grade[i])) << (positions ? "positions" : "distance") << ", row " << i;
    }
}

// Riding at `speed` m/s, one row a second, with only the distance the device
// recorded: `moving` rows climbing `percent`, `standing` rows at rest, in
// that order or, when `setsOff`, rest first.
std::vector<Activity::Sample> rideAndRest(double percent, bool setsOff, int moving = 100, int standing = 60,
                                          double speed = 1) {
    std::vector<Activity::Sample> samples;
    double along = 0;
    for (int i = 0; i < moving + standing; ++i) {
        const bool stands = setsOff ? i < standing : i >= moving;
        if (!stands && i > 0) along += speed;
        samples.push_back(sample(i, {{M::distance, along}, {M::altitude, 500 + percent / 100 * along}}));
    }
    return samples;
}

// The gradient reads up to the last moving row before a stop and from the
// first after it, never across the stop.
TEST(ActivityTest, GradientRightUpToAStopAndFromASetOff) {
    const struct {
        const char* name;
        double percent;
        bool setsOff;
        int first, last; // the moving rows looked at
        double tolerance;
    } cases[] = {
        {"climb into a stop", 15, false, 70, 99, 2},
        {"set off on a climb", 6, true, 59, 90, 1},
        {"flat into a stop", 0, false, 70, 99, 0},
        {"set off on the flat", 0, true, 59, 90, 0},
    };
    for (const auto& c : cases) {
        const auto grade = build(rideAndRest(c.percent, c.setsOff)).channels.at(M::grade);
        for (int i = c.first; i <= c.last; ++i)
            EXPECT_NEAR(grade[i], c.percent, c.tolerance) << c.name << ", row " << i;
        // Standing rows have none.
        const int resting = c.setsOff ? 30 : 130;
        EXPECT_TRUE(std::isnan(grade[resting])) << c.name;
    }
}

// A steady climb reads its slope at every moving row: up to a stop, from a
// set-off and at the file's ends, where the rows around a row lie on one
// side of it only.
TEST(ActivityTest, ASteadyClimbReadsItsSlopeAtEveryMovingRow) {
    const struct {
        const char* name;
        bool setsOff;
        int standing;
    } shapes[] = {
        {"ends in a stop", false, 60}, {"starts after a stop", true, 60}, {"ends with the file", false, 0}};
    for (const auto& shape : shapes)
        for (double percent : {3.0, 6.0, 15.0})
            for (double speed : {1.0, 3.0, 8.0}) {
                const int moving = 100;
                const auto grade = build(rideAndRest(percent, shape.setsOff, moving, shape.standing, speed))
                                       .channels.at(M::grade);
                const int firstMoving = shape.setsOff ? shape.standing : 0;
                const auto where = [&](std::size_t row) {
                    return std::string(shape.name) + ", " + std::to_string(percent) + " % at " +
                           std::to_string(speed) + " m/s, row " + std::to_string(row);
                };
                for (int i = firstMoving; i < firstMoving + moving; ++i)
                    EXPECT_TRUE(std::isfinite(grade[i])) << where(i);
                for (std::size_t i = 0; i < grade.size(); ++i)
                    EXPECT_FALSE(std::fabs(grade[i] - percent) > 0.3) << where(i) << ": " << grade[i];
            }
}

// A climb of `percent` north at `speed` m/s with a row at each of `times`,
// positions only, as a GPX file has them.
std::vector<Activity::Sample> climbNorth(double percent, double speed, const std::vector<double>& times) {
    std::vector<Activity::Sample> samples;
    for (double t : times)
        samples.push_back(sample(t, {{M::altitude, 300 + percent / 100 * speed * t}},
                                 45 + speed * t / geo::metresPerDegree, 7));
    return samples;
}

std::vector<double> everySeconds(double step, int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(step * i);
    return times;
}

// Rows more than 20 m apart, as at road speed or with sparse recording, still
// read the slope: the run takes the next row on a side with none nearer.
TEST(ActivityTest, GradientWhereRowsLieFarApart) {
    std::vector<double> irregular{0};
    for (int i = 0; i < 80; ++i)
        irregular.push_back(irregular.back() + 1 + (i * 7) % 5); // 1 to 5 s
    const struct {
        const char* name;
        double percent, speed;
        std::vector<double> times;
    } cases[] = {
        {"1 Hz at 90 km/h", 4, 25, everySeconds(1, 120)},
        {"1 Hz at 100 km/h", -7, 100 / 3.6, everySeconds(1, 120)},
        {"a row every 4 s", 6, 8, everySeconds(4, 60)},
        {"rows 1 to 5 s apart", 5, 12, irregular},
    };
    for (const auto& c : cases) {
        const auto activity = build(climbNorth(c.percent, c.speed, c.times));
        EXPECT_TRUE(activity.has(M::grade)) << c.name;
        if (!activity.has(M::grade)) continue;
        const auto& grade = activity.channels.at(M::grade);
        for (std::size_t i = 0; i < grade.size(); ++i)
            EXPECT_NEAR(grade[i], c.percent, 0.05) << c.name << ", row " << i;
    }
}

// Across a hole in the recording the road may have crossed a hill: neither
// the run nor the smoothing reaches over it. Here the climb goes on 60 m
// higher after 41 s without rows.
TEST(ActivityTest, GradientNeverReachesOverAHoleInTheRecording) {
    auto samples = climbNorth(3, 25, everySeconds(1, 40));
    for (double t : everySeconds(1, 40))
        samples.push_back(sample(80 + t, {{M::altitude, 360 + 0.03 * 25 * (80 + t)}},
                                 45 + 25 * (80 + t) / geo::metresPerDegree, 7));
    const auto grade = build(samples).channels.at(M::grade);
    for (std::size_t i = 0; i < grade.size(); ++i)
        EXPECT_NEAR(grade[i], 3, 0.05) << "row " << i;
}

TEST(ActivityTest, ChannelsReadFromTheFileAreKept) {
    auto activity = build({sample(0, {{M::speed, 1}, {M::distance, 5}, {M::grade, 3}}, 45, 7),
                           sample(1, {{M::speed, 2}, {M::distance, 6}, {M::grade, 4}}, 46, 7)});
    EXPECT_EQ(activity.channels.at(M::speed), (std::vector<double>{1, 2}));
    EXPECT_EQ(activity.channels.at(M::distance), (std::vector<double>{5, 6}));
    EXPECT_EQ(activity.channels.at(M::grade), (std::vector<double>{3, 4}));
}

TEST(ActivityTest, SamplingRule) {
    auto activity = build({sample(0, {{M::heartRate, 100}}), sample(30, {{M::heartRate, 160}}),
                           sample(31, {{M::heartRate, 162}})});
    struct Case {
        double t;
        double maxGap;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {-0.1, 10, std::nullopt},
        {std::nan(""), 10, std::nullopt},
        {1, 10, 100},
        {29, 10, 160},
        {15, 10, std::nullopt},
        {15, 60, 130},
        {30.5, 10, 161},
        {32.4, 10, 162},
        {32.5, 10, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(activity.value(M::heartRate, c.t, c.maxGap), c.expected) << c.t;
    EXPECT_EQ(activity.value(M::power, 1, 10), std::nullopt);
    EXPECT_EQ(activity.index(30.9), 1u);
    EXPECT_EQ(activity.index(100), 2u);
}

TEST(ActivityTest, PositionDecidesEachCoordinateAndNeedsBoth) {
    auto activity =
        build({sample(0, {}, 45, 7), sample(1, {}, 46, nan), sample(2, {}, 47, 9), sample(20, {}, 48, nan)});
    auto near = activity.position(0.5, 10);
    ASSERT_TRUE(near);
    EXPECT_DOUBLE_EQ(near->lat, 45.5);
    EXPECT_DOUBLE_EQ(near->lon, 7); // the longitude of the row before
    auto later = activity.position(1.6, 10);
    ASSERT_TRUE(later);
    EXPECT_DOUBLE_EQ(later->lon, 9);
    EXPECT_FALSE(activity.position(19.5, 60)); // latitude only
}

TEST(ActivityTest, TotalsAndShift) {
    auto activity = build({sample(0, {{M::distance, 10}}), sample(1, {{M::distance, 50}}),
                           sample(2, {{M::distance, 40}}), sample(3, {{M::distance, nan}})});
    EXPECT_EQ(activity.totalDistance(), 40);
    auto moved = activity.shifted(-3600);
    EXPECT_EQ(moved.start, at(-3600));
    EXPECT_EQ(moved.end(), at(-3597));
    EXPECT_EQ(moved.times, activity.times);
    EXPECT_EQ(activity.start, at(0));
    EXPECT_FALSE(build({sample(0, {{M::power, 1}})}).totalDistance());
}

TEST(Activity, NamesFromTheFileAreCut) {
    const std::string word(5 * 1024 * 1024, 'n');
    const auto activity = Activity::build(word, {sample(0), sample(1)}, {}, word, word);
    ASSERT_TRUE(activity);
    const std::string cut(longestName, 'n');
    EXPECT_EQ(activity->name, cut);
    EXPECT_EQ(activity->device, cut);
    EXPECT_EQ(activity->sport, cut);
}

} // namespace
} // namespace vexa
