// Ride facts of real activity files, checked against the totals the devices
// wrote into the files themselves.
#include "Activity/ActivityFile.h"
#include "Activity/FIT.h"
#include "Publish/RideFacts.h"
#include "Telemetry/TelemetrySeries.h"
#include "support/Fixtures.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// The activity's track as camera GPS on the ride timeline, as a ride without
// its own GPS takes it.
TelemetrySeries seriesOf(const Activity& activity) {
    Telemetry telemetry;
    const auto channel = [&](ActivityMetric metric) {
        auto found = activity.channels.find(metric);
        return found == activity.channels.end() ? nullptr : &found->second;
    };
    const auto* altitude = channel(ActivityMetric::altitude);
    const auto* speed = channel(ActivityMetric::speed);
    for (size_t i = 0; i < activity.count(); ++i) {
        if (!std::isfinite(activity.lat[i]) || !std::isfinite(activity.lon[i])) continue;
        const bool hasSpeed = speed && std::isfinite((*speed)[i]);
        telemetry.gps.push_back(GPSPoint{activity.times[i], activity.lat[i], activity.lon[i],
                                         altitude && std::isfinite((*altitude)[i]) ? (*altitude)[i] : 0,
                                         hasSpeed ? std::optional((*speed)[i]) : std::nullopt, 3,
                                         std::nullopt});
    }
    return TelemetrySeries(telemetry, activity.duration());
}

RideFacts factsOf(const Activity& activity) {
    RideFacts facts;
    facts.add(seriesOf(activity).stats({0, activity.duration()}));
    return facts;
}

struct SessionTotals {
    std::optional<double> distance, timerTime, ascent, maxSpeed;
};

// The session message's totals, in SI units.
SessionTotals sessionTotals(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(stream), {});
    SessionTotals totals;
    FIT::forEachMessage(bytes, [&](const FIT::Message& message) {
        if (message.global != 18) return;
        const auto scaled = [&](std::uint8_t field, double scale) -> std::optional<double> {
            auto value = message.value(field);
            return value ? std::optional(*value / scale) : std::nullopt;
        };
        totals.timerTime = scaled(8, 1000);
        totals.distance = scaled(9, 100);
        totals.maxSpeed = scaled(15, 1000);
        totals.ascent = scaled(22, 1);
    });
    return totals;
}

// Distance and moving time agree closely. The series smooths speed, so a
// device's single-sample top speed is not reached; climbing counts only rises
// of 5 m after 30 s of smoothing, so it stays under a barometric device's
// metre-by-metre ascent.
TEST(RideFactsFixtures, FITFactsAgreeWithTheSessionTotals) {
    for (const char* name : {"fit/garmin-edge-500-activity.fit", "fit/sample-activity.fit",
                             "fit/activity-small-fenix2-run.fit", "fit/developer-types-sample.fit"}) {
        SCOPED_TRACE(name);
        const auto file = test::fixture(name);
        const Activity activity = ActivityFile::load(file);
        const SessionTotals totals = sessionTotals(file);
        const RideFacts facts = factsOf(activity);
        ASSERT_TRUE(facts.distance && totals.distance && totals.timerTime);
        EXPECT_NEAR(*facts.distance, *totals.distance, 0.02 * *totals.distance);
        EXPECT_NEAR(*facts.movingTime, *totals.timerTime, 0.08 * *totals.timerTime);
        EXPECT_EQ(facts.rideTime, activity.duration());
        if (totals.maxSpeed) {
            EXPECT_LE(*facts.topSpeed, *totals.maxSpeed * 1.02);
            EXPECT_GE(*facts.topSpeed, *totals.maxSpeed * 0.8);
        }
        if (totals.ascent) {
            EXPECT_LE(*facts.elevationGain, *totals.ascent);
            EXPECT_GE(*facts.elevationGain, *totals.ascent * 0.5);
        }
    }
}

// A hike logged every 25 s or so in eight segments: the series counts no
// straight line across a break in the track, so its distance stays under the
// sum of all point-to-point distances. The ends are the track's own, within
// the few metres the series' cleaning may move them.
TEST(RideFactsFixtures, GPXFactsFollowTheTrack) {
    const Activity activity = ActivityFile::load(test::fixture("gpx/cerknicko-jezero.gpx"));
    const RideFacts facts = factsOf(activity);
    ASSERT_TRUE(facts.distance && facts.start && facts.end);
    EXPECT_EQ(facts.rideTime, activity.duration());
    EXPECT_LE(*facts.distance, *activity.totalDistance());
    EXPECT_GE(*facts.distance, 0.7 * *activity.totalDistance());
    EXPECT_NEAR(facts.start->lat, activity.lat.front(), 5e-4);
    EXPECT_NEAR(facts.start->lon, activity.lon.front(), 5e-4);
    EXPECT_NEAR(facts.end->lat, activity.lat.back(), 5e-4);
    EXPECT_NEAR(facts.end->lon, activity.lon.back(), 5e-4);
}

} // namespace
} // namespace vexa
