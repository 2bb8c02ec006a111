#include "Lanes/MountTilt.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

constexpr double pi = 3.14159265358979323846;

// Gravity rows of a camera rolled by `degrees`, once a second; y sets which way up it hangs.
SensorData gravityRows(size_t rows, double degrees, double up = 1) {
    SensorStream gravity;
    gravity.key = "GRAV";
    gravity.columns = {"x", "y", "z"};
    const double roll = degrees * pi / 180;
    for (size_t i = 0; i < rows; ++i) {
        const double row[] = {std::sin(roll), up * std::cos(roll), 0};
        gravity.append(static_cast<double>(i), row);
    }
    SensorData data;
    data.streams.push_back(gravity);
    return data;
}

TEST(MountTilt, MedianRollOfTheGravityVector) {
    EXPECT_FALSE(mountTilt(gravityRows(9, 3)));
    EXPECT_NEAR(*mountTilt(gravityRows(10, 3)), 3, 1e-4);
    // Upside down, the same roll reads the other way.
    EXPECT_NEAR(*mountTilt(gravityRows(10, 3, -1)), -3, 1e-4);
    // Only rows inside the range count.
    EXPECT_FALSE(mountTilt(gravityRows(30, 3), ClosedRange{0, 5}));
    EXPECT_TRUE(mountTilt(gravityRows(30, 3), ClosedRange{5, 14}));
    EXPECT_FALSE(mountTilt(SensorData{}));
}

TEST(MountTilt, OrientationTurnsGravityWhenItMatchesRowForRow) {
    SensorData data = gravityRows(20, 0);
    SensorStream orientation;
    orientation.key = "IORI";
    orientation.columns = {"w", "x", "y", "z"};
    // A 10° turn about z moves gravity (0, 1, 0) towards -x.
    const double half = 10 * pi / 180 / 2;
    for (size_t i = 0; i < 20; ++i) {
        const double row[] = {std::cos(half), 0, 0, std::sin(half)};
        orientation.append(static_cast<double>(i), row);
    }
    data.streams.push_back(orientation);
    EXPECT_NEAR(*mountTilt(data), -10, 1e-4);
    data.streams.back().times.pop_back(); // row counts differ: ignored
    data.streams.back().offsets.pop_back();
    EXPECT_NEAR(*mountTilt(data), 0, 1e-4);
}

} // namespace
} // namespace vexa
