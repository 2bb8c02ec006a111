/*
 * Writes a camera file with a known motion, reads it back with SensorData::read and checks the
 * lanes made from it, so that writing, parsing and lane making are tested as one chain.
 */
#include "Lanes/CameraLanes.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace vexa {

// A clip written with a known lean and a known push reads back as those lanes.
TEST(ClipLanes, LeanAndGForceAreWhatTheCameraFelt) {
    test::TemporaryFolder folder;
    test::CameraClipOptions options;
    options.video = false;
    options.duration = 10;
    // The lean lasts 3 of 10 seconds, so the median stays at 0 and zeroing doesn't shift the
    // readings.
    options.leanDegrees = [](double t) { return t >= 6 && t < 9 ? 25.0 : 0.0; };
    options.acceleration = [](double t) {
        const double g = 9.80665 * (t >= 3 && t < 5 ? 1.5 : 1.0);
        return test::CameraClipOptions::Vector{0, g, 0};
    };
    const auto files = test::writeCameraClip(folder.path(), options);
    ASSERT_EQ(files.size(), 1u);

    const SensorData data = SensorData::read(files[0]);
    const auto lanes = DataLanes::make(data);
    ASSERT_TRUE(lanes.contains(DataLaneKind::lean));
    ASSERT_TRUE(lanes.contains(DataLaneKind::gForce));
    const DataLane& lean = lanes.at(DataLaneKind::lean);
    // The times read here and below lie well inside each plateau, away from the steps where
    // smoothing could blend two levels.
    EXPECT_NEAR(*lean.value(2), 0, 0.5);
    EXPECT_NEAR(*lean.value(7.5), 25, 0.5);
    EXPECT_EQ(lean.text(7.5), "25° right");
    const DataLane& g = lanes.at(DataLaneKind::gForce);
    EXPECT_NEAR(*g.value(1), 1, 0.01);
    EXPECT_NEAR(*g.value(4), 1.5, 0.01);
    EXPECT_EQ(g.summary(), "peak 1.5 g");
}

} // namespace vexa
