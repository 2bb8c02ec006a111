#include "RideData/ActivityAligner.h"

#include "Activity/ActivityFile.h"
#include "Core/Job.h"
#include "Project/Ride.h"
#include "Telemetry/TelemetrySeries.h"
#include "platform/geo/Geo.h"
#include "support/Fixtures.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace vexa {
namespace {

namespace Aligner = ActivityAligner;
using Method = ActivityAlignment::Method;
using Seconds = std::chrono::duration<double>;

const double nan = std::nan("");
const Date activityStart{Seconds(1.7e9)};

// Smooth pseudo-random wandering in -1...1 with a new knot every unit: a
// profile no search can match at a wrong offset.
double wander(double x) {
    auto knot = [](int64_t k) {
        uint64_t h = static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<double>(h % 20001) / 10000 - 1;
    };
    const double k = std::floor(x), f = x - k;
    const double w = (1 - std::cos(f * geo::pi)) / 2;
    const auto i = static_cast<int64_t>(k);
    return knot(i) + (knot(i + 1) - knot(i)) * w;
}

// Riding speed in m/s, braking and accelerating every few seconds.
double speedProfile(double t) {
    return 10 + 5 * wander(t / 6) + 1.5 * std::sin(t / 23);
}

// Turning rate in rad/s, clockwise positive.
double turnProfile(double t) {
    return 0.3 * wander(t / 4 + 1000);
}

struct Row {
    double time;
    double speed = nan;
    double lat = nan, lon = nan;
};

Activity makeActivity(const std::vector<Row>& rows) {
    std::vector<Activity::Sample> samples;
    for (const auto& row : rows) {
        Activity::Sample sample(activityStart + Seconds(row.time));
        sample.lat = row.lat;
        sample.lon = row.lon;
        if (std::isfinite(row.speed)) sample.setValue(ActivityMetric::speed, row.speed);
        samples.push_back(sample);
    }
    return *Activity::build("ride", std::move(samples), {});
}

// An activity whose footage, filmed with speedProfile, starts `offset`
// seconds after the activity's start.
Activity speedActivity(double offset, double duration, double from = 0) {
    std::vector<Row> rows;
    for (double t = from; t <= from + duration; t += 1)
        rows.push_back({t, speedProfile(t - offset)});
    return makeActivity(rows);
}

// Camera GPS at 10 Hz carrying speedProfile, moving north accordingly.
Telemetry gpsTelemetry(double duration) {
    Telemetry telemetry;
    double travelled = 0;
    for (int i = 0; i <= static_cast<int>(duration * 10); ++i) {
        const double t = i / 10.0, v = speedProfile(t);
        telemetry.gps.push_back(GPSPoint{t, 46 + travelled / geo::metresPerDegree, 7, 400, v, 3, 1.2});
        travelled += v / 10;
    }
    return telemetry;
}

Aligner::CameraSignal cameraSignal(const Telemetry& telemetry, double duration, std::optional<Date> created,
                                   double correction = 0) {
    const TelemetrySeries series(telemetry, duration);
    return Aligner::signal(duration, series, telemetry, created, correction);
}

TEST(ActivityAligner, SpeedMatchFindsFootageDespiteAnHourOffClock) {
    const double truth = 1537.3, duration = 600;
    const auto activity = speedActivity(truth, 7200);
    // The file date says the footage starts an hour and 37.3 s later than it did.
    const Date created = activityStart + Seconds(1500 + 3600);
    const auto signal = cameraSignal(gpsTelemetry(duration), duration, created);
    EXPECT_EQ(signal.speed.size(), 600u);
    EXPECT_FALSE(signal.clockIsGPS);
    ASSERT_EQ(signal.match(activity)->kind, Aligner::MatchKind::speed);

    const auto aligned = Aligner::align(signal, activity);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->method, Method::matched);
    EXPECT_NEAR(aligned->offset, truth, 0.1);
    EXPECT_GT(*aligned->score, 0.95);
    EXPECT_DOUBLE_EQ(*aligned->clockOffset, 5100);
    EXPECT_FALSE(aligned->margin);
    EXPECT_FALSE(aligned->needsCheck());

    const auto searched = Aligner::search(signal, activity);
    ASSERT_TRUE(searched);
    EXPECT_EQ(searched->method, Method::matched);
    EXPECT_NEAR(searched->offset, truth, 0.1);
    EXPECT_GT(*searched->margin, 0.1);

    // With a correction set, only the corrected clock is tried: an hour away
    // from the footage, its window of 10 minutes cannot reach it.
    const auto corrected = cameraSignal(gpsTelemetry(duration), duration, created, 30);
    EXPECT_TRUE(corrected.clockIsCorrected);
    const auto guided = Aligner::align(corrected, activity);
    ASSERT_TRUE(guided);
    EXPECT_GT(std::fabs(guided->offset - truth), 1000);
}

TEST(ActivityAligner, RealBikeComputerRideIsFoundFromItsOwnSpeeds) {
    // 3.5 h from a bike computer; the camera filmed 15 minutes of it, taking
    // its GPS from the same road.
    const auto activity = ActivityFile::load(test::fixture("fit/garmin-edge-500-activity.fit"));
    const double truth = 4321.6, duration = 900;
    Telemetry telemetry;
    for (int i = 0; i <= int(duration * 10); ++i) {
        const double t = i / 10.0;
        const auto position = activity.position(t + truth, 10);
        const auto speed = activity.value(ActivityMetric::speed, t + truth, 10);
        if (!position || !speed) continue; // the computer paused: so does the camera's GPS
        telemetry.gps.push_back(GPSPoint{t, position->lat, position->lon, 80, *speed, 3, 1.0});
    }
    ASSERT_GT(telemetry.gps.size(), 5000u);
    const auto signal = cameraSignal(telemetry, duration, std::nullopt);
    const auto searched = Aligner::search(signal, activity);
    ASSERT_TRUE(searched);
    EXPECT_EQ(searched->method, Method::matched);
    EXPECT_NEAR(searched->offset, truth, 0.1);
    EXPECT_FALSE(searched->needsCheck());
    // The camera's file date, an hour and a bit off, is corrected by the data.
    auto dated = signal;
    dated.clockStart = activity.start + Seconds(truth - 3600 + 95);
    const auto aligned = Aligner::align(dated, activity);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->method, Method::matched);
    EXPECT_NEAR(aligned->offset, truth, 0.1);
    EXPECT_NEAR(*aligned->clockOffset, truth - 3600 + 95, 1e-6);
    EXPECT_EQ(aligned->clockDifference(), "+58:25");
}

TEST(ActivityAligner, GPSClockIsRefinedByTheData) {
    const double truth = 812.6, duration = 300;
    const auto activity = speedActivity(truth, 3000);
    auto telemetry = gpsTelemetry(duration);
    telemetry.source = Telemetry::Source::gopro;
    telemetry.utcAtZero = activityStart + Seconds(truth - 3.4);
    const auto signal = cameraSignal(telemetry, duration, activityStart + Seconds(99999.0), 500);
    EXPECT_TRUE(signal.clockIsGPS);
    EXPECT_FALSE(signal.clockIsCorrected);
    const auto aligned = Aligner::align(signal, activity);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->method, Method::gpsClock);
    EXPECT_NEAR(aligned->offset, truth, 0.1);
    EXPECT_EQ(aligned->clockDifference(), "+3.4 s");
}

// The activity's speeds as the footage's plus unrelated noise, so that the
// best match scores lower.
Activity noisyActivity(double truth, double noise, double duration) {
    std::vector<Row> rows;
    for (double t = 0; t <= duration; t += 1)
        rows.push_back({t, speedProfile(t - truth) + noise * wander(t * 1.37 + 7000)});
    return makeActivity(rows);
}

TEST(ActivityAligner, GPSClockAgainstWeakerMatches) {
    const double truth = 900, duration = 300;
    struct Case {
        double clockError, noise, minScore, maxScore;
        Method method;
        bool atClock;
    };
    const Case cases[] = {
        {3.4, 11, 0.5, 0.7, Method::gpsClock, false}, // near the clock: the data refine it
        {7, 11, 0.5, 0.7, Method::gpsClock, true},    // too far for a middling match
        {7, 7, 0.7, 0.9, Method::matched, false},     // a strong match overrides the clock
    };
    for (const auto& c : cases) {
        const auto activity = noisyActivity(truth, c.noise, 2000);
        auto telemetry = gpsTelemetry(duration);
        telemetry.source = Telemetry::Source::gopro;
        telemetry.utcAtZero = activityStart + Seconds(truth + c.clockError);
        const auto signal = cameraSignal(telemetry, duration, std::nullopt);
        const auto atTruth =
            Aligner::score(signal.speed, Aligner::speed1Hz(activity), truth, Aligner::MatchKind::speed);
        ASSERT_TRUE(atTruth);
        ASSERT_GT(*atTruth, c.minScore) << c.noise;
        ASSERT_LT(*atTruth, c.maxScore) << c.noise;
        const auto aligned = Aligner::align(signal, activity);
        ASSERT_TRUE(aligned);
        EXPECT_EQ(aligned->method, c.method) << c.clockError << " " << *atTruth;
        if (c.atClock)
            EXPECT_DOUBLE_EQ(aligned->offset, truth + c.clockError);
        else
            EXPECT_NEAR(aligned->offset, truth, 1);
    }
}

TEST(ActivityAligner, FileDateClockWithoutAMatchNeedsOverlap) {
    // The activity's speeds are unrelated to the footage: nothing matches.
    std::vector<Row> rows;
    for (double t = 0; t <= 400; t += 1)
        rows.push_back({t, 10 + 5 * wander(t / 3 + 300)});
    const auto activity = makeActivity(rows);
    const double duration = 300;
    for (const auto& [share, found] : {std::pair{0.25, false}, std::pair{0.35, true}}) {
        const double clock = 400 - share * duration;
        const auto signal = cameraSignal(gpsTelemetry(duration), duration, activityStart + Seconds(clock));
        const auto aligned = Aligner::align(signal, activity);
        ASSERT_EQ(aligned.has_value(), found) << share;
        if (!aligned) continue;
        EXPECT_EQ(aligned->method, Method::cameraClock);
        EXPECT_DOUBLE_EQ(aligned->offset, clock);
        EXPECT_EQ(aligned->score, Aligner::score(signal.speed, Aligner::speed1Hz(activity), clock,
                                                 Aligner::MatchKind::speed));
        EXPECT_TRUE(aligned->needsCheck());
    }
}

TEST(ActivityAligner, TurnsMatchGyroAgainstHeadingChangeWithoutGPS) {
    const double truth = 421.7, duration = 400;
    // The activity: a winding road at 8 m/s, one row per second.
    std::vector<Row> rows;
    double heading = 0, north = 0, east = 0;
    const int substeps = 100;
    for (int second = 0; second <= 1500; ++second) {
        rows.push_back({double(second), 8, 46 + north / geo::metresPerDegree,
                        7 + east / (geo::metresPerDegree * std::cos(geo::radians(46)))});
        for (int s = 0; s < substeps; ++s) {
            const double t = second + (s + 0.5) / substeps;
            heading += turnProfile(t - truth) / substeps;
            north += 8 * std::cos(heading) / substeps;
            east += 8 * std::sin(heading) / substeps;
        }
    }
    const auto activity = makeActivity(rows);
    // The camera: no GPS; gravity on +z with road buzz, the gyro turning
    // about the vertical (counter-clockwise positive, as cameras report).
    Telemetry telemetry;
    for (int i = 0; i < int(duration * 50); ++i) {
        const double t = i / 50.0;
        telemetry.accel.push_back(
            {t, 0.3 * std::sin(i * 1.7), 0.2 * std::cos(i * 2.3), 9.81 + 0.5 * std::sin(i * 0.9)});
        telemetry.gyro.push_back({t, 0.01, -0.02, -turnProfile(t)});
    }
    const auto signal = cameraSignal(telemetry, duration, std::nullopt);
    EXPECT_EQ(Aligner::CameraSignal::coverage(signal.speed), 0);
    EXPECT_GT(Aligner::CameraSignal::coverage(signal.turns), 0.99);
    EXPECT_GT(Aligner::CameraSignal::coverage(signal.shake), 0.99);
    const auto match = signal.match(activity);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->kind, Aligner::MatchKind::turns);

    EXPECT_FALSE(Aligner::align(signal, activity)); // no clock at all
    const auto searched = Aligner::search(signal, activity);
    ASSERT_TRUE(searched);
    EXPECT_NEAR(searched->offset, truth, 0.1);
    EXPECT_GT(*searched->score, 0.9); // made absolute: the gyro's sign is opposite
    EXPECT_FALSE(searched->clockOffset);
}

TEST(ActivityAligner, WorkIsBoundedByRecordedSecondsNotClaimedSpan) {
    // A few rows in 1989, then the real ride 35 years later.
    const double later = 35 * 365.25 * 86400, truth = later + 200;
    std::vector<Row> rows;
    for (int t = 0; t < 5; ++t)
        rows.push_back({double(t), 5});
    for (double t = later; t <= later + 900; t += 1)
        rows.push_back({t, speedProfile(t - truth)});
    const auto activity = makeActivity(rows);
    const auto reference = Aligner::speed1Hz(activity);
    EXPECT_GT(reference.count, int64_t(1e9));
    size_t held = 0;
    for (const auto& span : reference.spans)
        held += span.values.size();
    EXPECT_LT(held, 1000u);
    EXPECT_DOUBLE_EQ(reference.at(int64_t(later) + 10), speedProfile(10 - 200));
    EXPECT_TRUE(std::isnan(reference.at(int64_t(1e6))));

    const auto signal = cameraSignal(gpsTelemetry(300), 300, activityStart + Seconds(truth + 1800 + 25));
    const auto searched = Aligner::search(signal, activity);
    ASSERT_TRUE(searched);
    EXPECT_NEAR(searched->offset, truth, 0.1);
    const auto aligned = Aligner::align(signal, activity);
    ASSERT_TRUE(aligned);
    EXPECT_NEAR(aligned->offset, truth, 0.1);

    // A cancelled search is told apart from one that found nothing.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Aligner::search(signal, activity, stop.get_token()), Cancelled);
    EXPECT_THROW(Aligner::align(signal, activity, stop.get_token()), Cancelled);

    // Absurd video durations and clocks end promptly.
    for (double duration : {1e300, -1e300, nan}) {
        auto absurd = signal;
        absurd.duration = duration;
        Aligner::search(absurd, activity);
        EXPECT_FALSE(Aligner::align(absurd, activity)) << duration;
    }
    auto farClock = signal;
    farClock.clockStart = activityStart + Seconds(1e300);
    EXPECT_FALSE(Aligner::align(farClock, activity));
}

TEST(ActivityAligner, CorrelationNeedsEnoughPairs) {
    // Reference of 100 s rising unevenly; camera of 80 finite seconds.
    std::vector<Row> rows;
    for (int t = 0; t <= 100; ++t)
        rows.push_back({double(t), speedProfile(t)});
    const auto reference = Aligner::speed1Hz(makeActivity(rows));
    std::vector<double> camera;
    for (int j = 0; j < 80; ++j)
        camera.push_back(speedProfile(j + 0.5));
    // At offset o only camera seconds j with o + j + 1.5 <= 100 pair up.
    struct Case {
        double offset;
        bool scores;
    };
    for (const auto& c : {Case{0, true}, Case{100 - 1.5 - 18, false}, Case{100 - 1.5 - 19, false},
                          Case{100 - 1.5 - 23, true}}) {
        EXPECT_EQ(Aligner::correlation(camera, reference, c.offset).has_value(), c.scores) << c.offset;
    }
    EXPECT_NEAR(*Aligner::correlation(camera, reference, 0), 1, 1e-3);
    // A turning correlation scores its absolute value; speed keeps the sign.
    std::vector<double> inverted;
    for (double v : camera)
        inverted.push_back(-v);
    EXPECT_NEAR(*Aligner::score(inverted, reference, 0, Aligner::MatchKind::speed), -1, 1e-3);
    EXPECT_NEAR(*Aligner::score(inverted, reference, 0, Aligner::MatchKind::turns), 1, 1e-3);
    // A flat camera series has no correlation.
    EXPECT_FALSE(Aligner::correlation(std::vector<double>(80, 3.0), reference, 0));
}

TEST(ActivityAligner, SignalBinsAndShortRides) {
    for (double duration : {1.5, 0.4, -3.0, nan}) {
        const auto signal = cameraSignal(Telemetry{}, duration, std::nullopt);
        EXPECT_EQ(signal.speed.size(), 1u);
        EXPECT_EQ(signal.turns.size(), 1u);
        EXPECT_EQ(signal.shake.size(), 1u);
    }
    // Second 0 has 4 accelerometer samples, second 1 has 5; gyro 5 in each.
    // Samples at -0.5 s fall in second 0, at 3 s and NaN are outside.
    Telemetry telemetry;
    for (double t : {-0.5, 0.1, 0.3, 0.5})
        telemetry.accel.push_back({t, 0, 0, 9.8});
    for (double t : {1.0, 1.2, 1.4, 1.6, 1.8})
        telemetry.accel.push_back({t, 0, 1, 9.8 + t});
    for (double t : {3.0, nan, 1e300})
        telemetry.accel.push_back({t, 0, 0, 50});
    for (double t : {0.0, 0.2, 0.4, 0.6, 0.8, 1.1, 1.3, 1.5, 1.7, 1.9})
        telemetry.gyro.push_back({t, 0, 0, 0.5});
    const auto signal = cameraSignal(telemetry, 3, std::nullopt);
    ASSERT_EQ(signal.shake.size(), 3u);
    EXPECT_TRUE(std::isnan(signal.shake[0]));
    EXPECT_TRUE(std::isnan(signal.turns[0]));
    EXPECT_GT(signal.shake[1], 0);
    // The gyro projected on the second's summed acceleration (0, 5, 56).
    EXPECT_NEAR(signal.turns[1], 0.5 * 56 / std::hypot(5, 56), 1e-9);
    EXPECT_TRUE(std::isnan(signal.shake[2]));
}

TEST(ActivityAligner, RealCameraWithoutGPSGivesTurnsAndShake) {
    // 12 s from a camera on a drone: accelerometer and gyroscope, no GPS.
    const auto ride = Ride::load({test::fixture("camera/karma.mp4")});
    ASSERT_TRUE(ride);
    const auto signal = Aligner::signal(*ride, 0);
    EXPECT_EQ(signal.duration, ride->duration());
    EXPECT_EQ(signal.speed.size(), static_cast<size_t>(std::floor(ride->duration())));
    EXPECT_EQ(Aligner::CameraSignal::coverage(signal.speed), 0);
    EXPECT_GT(Aligner::CameraSignal::coverage(signal.turns), 0.8);
    EXPECT_GT(Aligner::CameraSignal::coverage(signal.shake), 0.8);
    for (double shake : signal.shake)
        EXPECT_TRUE(std::isnan(shake) || shake >= 0) << shake;
}

TEST(ActivityAligner, MatchPrefersSpeedThenTurnsThenShake) {
    std::vector<Row> rows;
    for (int t = 0; t <= 60; ++t)
        rows.push_back({double(t), 5, 46 + t * 1e-4, 7});
    const auto full = makeActivity(rows);
    // Built by hand: building would derive speed from the positions.
    auto positionsOnly = full;
    positionsOnly.channels.clear();
    auto empty = positionsOnly;
    empty.lat = std::vector<double>(empty.count(), nan);

    Aligner::CameraSignal signal;
    signal.speed = {1, 2, nan, nan, nan, nan, nan, nan, nan, nan}; // 20 %
    signal.turns = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    signal.shake = {1, 2, 3, 4, nan, nan, nan, nan, nan, nan};
    EXPECT_EQ(signal.match(full)->kind, Aligner::MatchKind::turns);
    signal.speed = {1, 2, 3, 4, nan, nan, nan, nan, nan, nan}; // 40 %
    EXPECT_EQ(signal.match(full)->kind, Aligner::MatchKind::speed);
    EXPECT_EQ(signal.match(positionsOnly)->kind, Aligner::MatchKind::turns);
    signal.turns.assign(10, nan);
    EXPECT_EQ(signal.match(full)->kind, Aligner::MatchKind::speed);
    EXPECT_FALSE(signal.match(positionsOnly));
    EXPECT_FALSE(signal.match(empty));
    signal.speed.assign(10, nan);
    EXPECT_EQ(signal.match(full)->kind, Aligner::MatchKind::shake);
    EXPECT_EQ(Aligner::CameraSignal::coverage({}), 0);
}

TEST(ActivityAligner, SmoothAndOverlap) {
    const std::vector<double> list{1, nan, 3, 5, INFINITY, 7};
    const auto smoothed = Aligner::smooth(list, 1);
    EXPECT_DOUBLE_EQ(smoothed[0], 1);
    EXPECT_TRUE(std::isnan(smoothed[1]));
    EXPECT_DOUBLE_EQ(smoothed[2], 4);
    EXPECT_DOUBLE_EQ(smoothed[3], 4);
    EXPECT_FALSE(std::isfinite(smoothed[4]));
    EXPECT_DOUBLE_EQ(smoothed[5], 7);
    EXPECT_DOUBLE_EQ(Aligner::smooth(list, 1000)[0], 4);
    EXPECT_EQ(Aligner::smooth(std::vector<double>{2, 4}, 0), (std::vector<double>{2, 4}));

    const auto activity = speedActivity(0, 100);
    EXPECT_DOUBLE_EQ(Aligner::overlap(50, activity, 75), 0.5);
    EXPECT_DOUBLE_EQ(Aligner::overlap(50, activity, -40), 0.2);
    EXPECT_DOUBLE_EQ(Aligner::overlap(50, activity, 200), 0);
    EXPECT_DOUBLE_EQ(Aligner::overlap(0, activity, 10), 0);
    EXPECT_EQ(Aligner::rawValue(Aligner::MatchKind::turns), "turns");
    EXPECT_EQ(Aligner::cameraTitle(Aligner::MatchKind::turns), "Camera turning (gyro)");
    EXPECT_EQ(Aligner::activityTitle(Aligner::MatchKind::shake), "speed");
}

} // namespace
} // namespace vexa
