/*
 * Writes a synthetic camera clip split into two chapters, reads its sensors through the ride and
 * checks that the accelerometer stream spans both chapters on one clock, with its name, rate and
 * device kept.
 */
#include "RideData/RideSensors.h"

#include "support/CameraClip.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// Rows continue across a chapter change on the ride timeline.
TEST(RideSensors, ReadsAllChaptersOfARide) {
    test::TemporaryFolder folder;
    test::CameraClipOptions options;
    options.duration = 3;
    // 3 s in chapters of 2 s gives files of 2 s and 1 s.
    options.chapterDuration = 2;
    const auto files = test::writeCameraClip(folder.path(), options);
    ASSERT_EQ(files.size(), 2u);
    const auto ride = Ride::load(files, std::nullopt, 0, std::nullopt);
    ASSERT_TRUE(ride);
    const SensorData data = RideSensors::read(*ride);
    EXPECT_DOUBLE_EQ(data.duration, ride->duration());
    const SensorStream* accl = data["ACCL"];
    ASSERT_TRUE(accl);
    EXPECT_TRUE(std::is_sorted(accl->times.begin(), accl->times.end()));
    EXPECT_NEAR(accl->times.front(), 0, 1e-9);
    // Reaching 3 s requires the second chapter's times to be shifted by the first one's length;
    // unshifted they would restart near 0 and break the sorting too.
    EXPECT_NEAR(accl->times.back(), 3, 0.05);
    EXPECT_NEAR(accl->rate(), options.motionRate, 1);
    const auto first = SensorData::read(files[0]);
    EXPECT_EQ(first["ACCL"]->name, accl->name);
    EXPECT_EQ(data.device, options.deviceName);
}

} // namespace
} // namespace vexa
