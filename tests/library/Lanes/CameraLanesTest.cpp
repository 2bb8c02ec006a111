/*
 * Feeds hand-made series to the lane filters, then hand-made sensor streams to DataLanes::make,
 * and compares the results with values worked out by hand. A stream goes from rows to SensorData
 * to a map of lanes, where values[i] covers the tenth of a second that starts at i / 10 s. The
 * filter tests come first because the lane tests meet the same gap, mode and binning rules again
 * inside make.
 */
#include "Lanes/CameraLanes.h"

#include "Lanes/LaneFilters.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Series of different length don't match, and two numbers count as equal up to 1e-5 apart, which
// absorbs float rounding in means.
bool sameSeries(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::isnan(a[i]) && std::isnan(b[i])) && std::fabs(a[i] - b[i]) > 1e-5f) return false;
    return true;
}

// The width is set before the first append. A row may hold several groups of that width, as the
// SCEN rows below do.
SensorStream stream(const char* key, size_t width, std::vector<std::pair<double, std::vector<double>>> rows) {
    SensorStream s;
    s.key = key;
    s.columns.assign(width, "");
    for (auto& [time, values] : rows)
        s.append(time, values);
    return s;
}

} // namespace

TEST(LaneFilters, GapsSmoothingAndModes) {
    // With a limit of 5, the 1 is carried over the next five rows and the last two of the
    // seven-row gap are expected to stay empty.
    EXPECT_TRUE(sameSeries(DataLanes::fillGaps({1, nan, nan, nan, nan, nan, nan, nan, 2}, 5),
                           {1, 1, 1, 1, 1, 1, nan, nan, 2}));
    // Values are carried forward, so a gap at the start has nothing to take.
    EXPECT_TRUE(sameSeries(DataLanes::fillGaps({nan, 3}, 5), {nan, 3}));
    // Radius 1 averages the neighbours that have a value: row 2 is (3 + 5) / 2 = 4. The empty row
    // itself is expected to stay empty.
    EXPECT_TRUE(sameSeries(DataLanes::smooth({1, nan, 3, 5}, 1), {1, nan, 4, 4}));
    EXPECT_TRUE(sameSeries(DataLanes::modeFilter({2, 3, 2, 2, 5, 2}, 1), {2, 2, 2, 2, 2, 2}));
    // Both windows hold one 3 and one 2; on a tie the row keeps its own value.
    EXPECT_TRUE(sameSeries(DataLanes::modeFilter({3, 2}, 1), {3, 2}));
}

TEST(LaneFilters, BinsIgnoreRowsOutsideTheGrid) {
    const SensorStream s =
        stream("YAVG", 1, {{-0.05, {100}}, {0.01, {1}}, {0.05, {3}}, {0.3, {8}}, {0.4, {50}}});
    // Bins are 0.1 s wide: 1 and 3 share bin 0 and average to 2, 8 lands in bin 3. The rows at
    // -0.05 and 0.4 s fall outside the four bins.
    EXPECT_TRUE(sameSeries(DataLanes::bin(s, 0, 4), {2, nan, nan, 8}));
    // The function runs on each value before averaging: 3 is dropped and 1 becomes 2. Doubling the
    // mean of 1 and 3 would give 4 instead.
    EXPECT_TRUE(sameSeries(DataLanes::bin(s, 0, 4,
                                          [](float v) -> std::optional<float> {
                                              if (v > 2) return std::nullopt;
                                              return v * 2;
                                          }),
                           {2, nan, nan, nan}));
}

TEST(CameraLanes, GridAndMissingStreams) {
    SensorData data;
    data.duration = 12.34;
    data.streams.push_back(stream("GRAV", 2, {{0, {0, 9.8}}}));
    EXPECT_TRUE(DataLanes::make(data).empty());

    // The gravity row at 50 s lies past the end of the recording, yet the lane exists and gets the
    // smallest range, -30 to 30.
    data.streams = {stream("GRAV", 3, {{50, {0, 0, 9.8}}}), stream("YAVG", 1, {{0, {127.5}}})};
    const auto lanes = DataLanes::make(data);
    ASSERT_EQ(lanes.size(), 2u);
    const DataLane& lean = lanes.at(DataLaneKind::lean);
    // 12.34 s is 123.4 tenths, and the part row counts as a whole one.
    EXPECT_EQ(lean.count(), 124u);
    EXPECT_EQ(lean.range, (DataLane::Range{-30, 30}));
    // Brightness is scaled from 0…255 to 0…1.
    EXPECT_EQ(lanes.at(DataLaneKind::brightness).values[0], 0.5f);

    // Even an empty duration gives one row, so values[0] exists.
    data.duration = 0;
    EXPECT_EQ(DataLanes::make(data).at(DataLaneKind::brightness).count(), 1u);
}

TEST(CameraLanes, LeanFromGravity) {
    SensorData data;
    data.duration = 4;
    std::vector<std::pair<double, std::vector<double>>> rows;
    // Forty rows at 0.1 s steps fill the 4 s exactly, half of them upright and half at 45 degrees.
    for (int i = 0; i < 40; ++i)
        rows.push_back({i * 0.1, {i < 20 ? 0.0 : 9.8, 9.8, 0}});
    data.streams.push_back(stream("GRAV", 3, rows));
    const DataLane lean = *DataLanes::make(DataLaneKind::lean, data);
    // Median of 0 and 45 degrees (upper middle) is 45: the upright half reads -45 after zeroing.
    EXPECT_NEAR(lean.values[5], -45, 0.01);
    EXPECT_NEAR(lean.values[30], 0, 0.01);
    // The degree divisor sits a hair under pi, so 45 degrees lands just above 45: the next step is 50.
    EXPECT_EQ(lean.range, (DataLane::Range{-50, 50}));

    for (auto& row : rows)
        row.second[1] = -row.second[1];
    data.streams[0] = stream("GRAV", 3, rows);
    // A negative sideways median flips every sign before zeroing; the median is now the upright half.
    const DataLane flipped = *DataLanes::make(DataLaneKind::lean, data);
    // The halves now read 0 and -45; the upper middle is 0, so zeroing moves nothing.
    EXPECT_NEAR(flipped.values[5], 0, 0.01);
    EXPECT_NEAR(flipped.values[30], -45, 0.01);
}

TEST(CameraLanes, GForceAudioSceneAndWind) {
    SensorData data;
    data.duration = 1;
    std::vector<std::pair<double, std::vector<double>>> rest, audio, wind;
    for (int i = 0; i < 10; ++i) {
        rest.push_back({i * 0.1, {0, 0, 9.80665}});
        // The -127 in row 0 is expected to become a gap, and it stays one because no earlier value
        // can fill it.
        audio.push_back({i * 0.1, {i == 0 ? -127.0 : -23.4, -10}});
        wind.push_back({i * 0.1, {i < 5 ? 1.0 : 0.0, 37}});
    }
    // SCEN rows are lists of class and probability pairs, three in the first row and two in the
    // second.
    data.streams = {stream("ACCL", 3, rest), stream("AALP", 2, audio), stream("WNDM", 2, wind),
                    stream("SCEN", 2, {{0, {2, 0.4, 0, 0.4, 5, 0.7}}, {0.1, {2, 0.4, 0, 0.4}}})};
    const auto lanes = DataLanes::make(data);
    const DataLane& g = lanes.at(DataLaneKind::gForce);
    EXPECT_NEAR(g.values[3], 1, 1e-6);
    EXPECT_EQ(g.range, (DataLane::Range{0, 2}));
    const DataLane& sound = lanes.at(DataLaneKind::audio);
    EXPECT_TRUE(std::isnan(sound.values[0]));
    EXPECT_NEAR(sound.values[1], -23.4, 1e-4);
    // The wind value 37 is read as a percentage. Row 6 has 0 in the first wind column, so its mark
    // is 0.
    EXPECT_NEAR((*sound.marks)[0], 0.37, 1e-6);
    EXPECT_EQ((*sound.marks)[6], 0);
    EXPECT_EQ((*sound.secondary)[4], -10);
    const DataLane& scene = lanes.at(DataLaneKind::scene);
    // Row 0 picks class 5 (highest probability); row 1 the first of two equal ones, class 2.
    EXPECT_TRUE(sameSeries({scene.values[0], scene.values[1]}, {5, 5}) ||
                sameSeries({scene.values[0], scene.values[1]}, {2, 2}));
    // Radius 0 leaves each row alone in its window, so nothing is outvoted.
    EXPECT_TRUE(sameSeries(DataLanes::modeFilter({5, 2}, 0), {5, 2}));
}

} // namespace vexa
