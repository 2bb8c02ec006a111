#pragma once

#include "Telemetry/Telemetry.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {

// Writes short, playable action-camera movies for tests, tools and benchmarks:
// an H.264 video track (libx264) and a GPMF metadata track (handler "meta",
// sample entry "gpmd", one sample per second) carrying GPS5 with GPSU, GPSF
// and GPSP (or GPS9), ACCL with TMPC, GYRO and GRAV along a route given in code.
//
//   vexa::test::TemporaryFolder folder;
//   vexa::test::CameraClipOptions options;
//   options.duration = 5;
//   options.chapterDuration = 2;   // three chapters: 2 s, 2 s, 1 s
//   auto files = vexa::test::writeCameraClip(folder.path(), options);
//   // files: GX010001.MP4, GX020001.MP4, GX030001.MP4
//
// Motion is in the camera's axes as stored: column 0 sideways, 1 up, 2 forward.
struct CameraClipOptions {
    struct RoutePoint {
        double lat = 0;
        double lon = 0;
        double alt = 0;
    };
    using Vector = std::array<double, 3>;

    // UTC of the first frame (kept to the millisecond in GPSU).
    Date startUTC = Date(std::chrono::sys_days(std::chrono::year{2023} / 6 / 15) + std::chrono::hours(10));
    double duration = 3; // seconds of the whole recording
    // Split the recording into chapters of this length (the camera's
    // GX01nnnn, GX02nnnn, ... files); none: one file.
    std::optional<double> chapterDuration;
    int recordingNumber = 1; // the nnnn of the file names
    std::string prefix = "GX";

    bool video = true;
    int width = 320;
    int height = 240;
    int frameRateNumerator = 30; // frame duration = denominator / numerator s
    int frameRateDenominator = 1;

    // Followed at `speed` and closed back to its first point; fewer than two
    // points: a loop of 150 m radius round 47.3 N, 8.5 E at 550 m.
    std::vector<RoutePoint> route;
    double speed = 10;   // m/s along the route
    double gpsRate = 18; // rows per second
    int gpsFix = 3;
    double gpsPrecision = 1.5; // dilution of precision
    // Newer cameras' GPS9, whose rows carry their own UTC, instead of GPS5 with GPSU.
    bool gps9 = false;
    double motionRate = 200; // ACCL and GYRO rows per second
    double gravityRate = 60; // GRAV rows per second

    // Lean to the right in degrees over time; tilts GRAV and the default ACCL.
    std::function<double(double)> leanDegrees = [](double) { return 0.0; };
    // Acceleration in m/s²; none: 1 g along the tilted up axis.
    std::function<Vector(double)> acceleration;
    std::function<Vector(double)> rotation = [](double) { return Vector{0, 0, 0}; }; // rad/s
    std::string deviceName = "HERO Test";
    double temperature = 40; // °C, as TMPC beside the accelerometer
};

// Writes the recording's chapter files into `folder`; returns them in order.
std::vector<std::filesystem::path> writeCameraClip(const std::filesystem::path& folder,
                                                   const CameraClipOptions& options);

// The chapter file name: prefix, two-digit chapter (from 1), four-digit recording.
std::string cameraChapterName(const CameraClipOptions& options, int chapter);

// The position the route puts the rider at `time` seconds after the start.
CameraClipOptions::RoutePoint cameraClipPosition(const CameraClipOptions& options, double time);

} // namespace vexa::test
