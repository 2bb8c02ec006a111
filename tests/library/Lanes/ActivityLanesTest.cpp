/*
 * Checks the lanes built from two sources: a recorded activity, resampled onto the ride's time and
 * converted to the chosen units, and an engine reading, which yields RPM, gear and sound lanes.
 * Gaps are NaN within a lane, and a channel without usable values gets no lane. Display ranges are
 * derived from the data, with padding and limits that differ by kind.
 */
#include "Lanes/ActivityLanes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// A 1 Hz activity of `seconds` rows whose channels hold the given constant or ramp.
Activity activity(int seconds, const std::map<ActivityMetric, std::function<double(int)>>& channels) {
    std::vector<Activity::Sample> samples;
    for (int i = 0; i < seconds; ++i) {
        Activity::Sample s(Date(std::chrono::duration<double>(1.7e9 + i)));
        for (const auto& [metric, f] : channels)
            s.setValue(metric, f(i));
        samples.push_back(s);
    }
    // The result is dereferenced unchecked, so the rows given must be ones that build accepts.
    return *Activity::build("ride", samples, {});
}

GearLine numbered(int64_t gear) {
    GearLine line;
    line.gear = gear;
    return line;
}

} // namespace

TEST(ActivityLanes, OffsetUnitsAndCoverage) {
    const Activity a = activity(100, {{ActivityMetric::altitude, [](int) { return 100.0; }},
                                      {ActivityMetric::temperature, [](int) { return 20.0; }},
                                      {ActivityMetric::power, [](int) { return std::nan(""); }}});
    // The activity starts 30 s after the ride: offset -30.
    const auto imperial = DataLanes::make(a, -30, 60, UnitSystem::imperial);
    ASSERT_TRUE(imperial.contains(DataLaneKind::elevation));
    EXPECT_FALSE(imperial.contains(DataLaneKind::power));
    const DataLane& elevation = imperial.at(DataLaneKind::elevation);
    // Lanes hold ten values a second: 60 s make 600.
    EXPECT_EQ(elevation.count(), 600u);
    // The first row falls 30 s into the ride, at index 300, so index 299 is the last one before
    // any data.
    EXPECT_TRUE(std::isnan(elevation.values[299]));
    // 100 m / 0.3048 = 328.084 ft.
    EXPECT_NEAR(elevation.values[300], 328.084, 1e-3);
    EXPECT_EQ(elevation.unit, "ft");
    EXPECT_NEAR(imperial.at(DataLaneKind::temperature).values[400], 68, 1e-4);
    EXPECT_EQ(imperial.at(DataLaneKind::temperature).unit, "°F");

    const auto metric = DataLanes::make(a, 0, 60, UnitSystem::metric);
    EXPECT_EQ(metric.at(DataLaneKind::elevation).unit, "m");
    // A flat channel still gets a range of some height, one unit either side of 100.
    EXPECT_EQ(metric.at(DataLaneKind::elevation).range, (DataLane::Range{99, 101}));
    // The ride would begin 500 s into an activity of 100 rows, so nothing overlaps.
    EXPECT_TRUE(DataLanes::make(a, 500, 60, UnitSystem::metric).empty());
}

TEST(ActivityLanes, Ranges) {
    struct Case {
        ActivityMetric metric;
        double lo, hi;
        DataLaneKind kind;
        DataLane::Range range;
    };
    // Heart rate is padded by 5, but never below 0, and a narrow spread is widened: 3 to 10 ends
    // at 23, not 15. Cadence starts at 0 and reaches at least 120. Power adds a tenth, 400 giving
    // 440, with 100 as the least top. Elevation adds 8% of its spread at both ends: 100 m gives 8.
    const Case cases[] = {
        {ActivityMetric::heartRate, 95, 172, DataLaneKind::heartRate, {90, 177}},
        {ActivityMetric::heartRate, 3, 10, DataLaneKind::heartRate, {0, 23}},
        {ActivityMetric::cadence, 0, 95, DataLaneKind::cadence, {0, 120}},
        {ActivityMetric::cadence, 0, 130, DataLaneKind::cadence, {0, 130}},
        {ActivityMetric::power, 0, 400, DataLaneKind::power, {0, 440}},
        {ActivityMetric::power, 0, 50, DataLaneKind::power, {0, 100}},
        {ActivityMetric::altitude, 200, 300, DataLaneKind::elevation, {192, 308}},
    };
    for (const Case& c : cases) {
        // Two long plateaus put the 0.5th and 99.5th percentiles exactly on lo and hi.
        const Activity a = activity(200, {{c.metric, [&](int i) { return i < 100 ? c.lo : c.hi; }}});
        const DataLane lane = DataLanes::make(a, 0, 199, UnitSystem::metric).at(c.kind);
        EXPECT_NEAR(lane.range.lower, c.range.lower, 1e-3) << rawValue(c.metric);
        EXPECT_NEAR(lane.range.upper, c.range.upper, 1e-3) << rawValue(c.metric);
    }
}

TEST(EngineLanes, RpmGearAndSounds) {
    EngineAnalysis reading;
    reading.rate = 30;
    reading.profile.maxRPM = 9000;
    reading.rpm = {0, 3200, 3300};
    reading.source = {1, 2, 0};
    // Each entry is an index into the reading's lines, with -1 for none; 7 lies beyond even the
    // five lines added later.
    reading.line = {-1, 0, 7};
    reading.speed = {-1, -1, -1};
    auto lanes = DataLanes::make(reading);
    const DataLane& rpm = lanes.at(DataLaneKind::rpm);
    // An RPM of 0 means no reading and becomes a gap.
    EXPECT_TRUE(std::isnan(rpm.values[0]));
    EXPECT_EQ(rpm.values[1], 3200);
    // Only the frame whose source is 2 is marked.
    EXPECT_EQ(*rpm.marks, (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(rpm.range, (DataLane::Range{0, 9000}));
    const DataLane& gear = lanes.at(DataLaneKind::gear);
    // The first label is blank so that a gear's number is also its label's index.
    EXPECT_EQ(gear.labels, (std::vector<std::string>{"", "Gear 1"}));
    EXPECT_TRUE(std::isnan(gear.values[0]));
    EXPECT_TRUE(std::isnan(gear.values[1])); // no lines at all
    EXPECT_EQ(gear.summary(), "needs GPS speed");
    EXPECT_FALSE(lanes.contains(DataLaneKind::sounds));

    reading.profile.maxRPM = 6000;
    // 7350 exceeds the profile's 6000, so the top of the range rises to 8000 instead of cutting
    // the reading off.
    reading.rpm = {7350, 1, 1};
    for (int g = 1; g <= 5; ++g)
        reading.lines.push_back(numbered(g));
    reading.speed = {0, -1};
    // The scores are engine, speech and wind, judged in that order. Engine at 40 gives 0 despite
    // speech at 90; speech at 70 gives 1 despite wind at 80; wind at 50 gives 2 once the others
    // are weak; at 49 nothing qualifies, giving 3.
    reading.sounds = {{20, 70, 80, ""}, {40, 90, 0, ""}, {34, 59, 50, ""}, {34, 59, 49, ""}};
    lanes = DataLanes::make(reading);
    EXPECT_EQ(lanes.at(DataLaneKind::rpm).range, (DataLane::Range{0, 8000}));
    EXPECT_EQ(lanes.at(DataLaneKind::gear).labels,
              (std::vector<std::string>{"", "1st", "2nd", "3rd", "4th", "5th"}));
    // Line index 0 leads to the first entry, which is gear 1.
    EXPECT_EQ(lanes.at(DataLaneKind::gear).values[1], 1);
    EXPECT_EQ(lanes.at(DataLaneKind::gear).unit, "no gears found");
    EXPECT_EQ(lanes.at(DataLaneKind::sounds).values, (std::vector<float>{1, 0, 2, 3}));

    // Gear numbers from a file may be absurd: the label list stays bounded.
    reading.lines = {numbered(1'000'000'000)};
    // 65 leaves room for the blank label and 64 gears.
    EXPECT_LE(DataLanes::make(reading).at(DataLaneKind::gear).labels.size(), 65u);

    // Without RPM frames there are no lanes at all, even though lines and sounds are still set.
    reading.rpm.clear();
    EXPECT_TRUE(DataLanes::make(reading).empty());
}

} // namespace vexa
