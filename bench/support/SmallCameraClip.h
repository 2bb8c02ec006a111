#pragma once

#include "support/CameraClip.h"

namespace vexa::bench {

// A recording of `duration` seconds with tiny pictures at one frame a second,
// so that the files stay small, and full telemetry: GPS at 10 Hz, motion at 20.
inline test::CameraClipOptions smallCameraClip(double duration) {
    test::CameraClipOptions options;
    options.duration = duration;
    options.width = 64;
    options.height = 48;
    options.frameRateNumerator = 1;
    options.gpsRate = 10;
    options.motionRate = 20;
    options.gravityRate = 5;
    return options;
}

} // namespace vexa::bench
