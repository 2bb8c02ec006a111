#pragma once

#include "support/CameraClip.h"

#include <QString>
#include <QtGlobal>

namespace vexa::bench {

// Minutes of camera footage the application benchmarks write: VEXA_BENCH_MINUTES, or 2.
inline double footageMinutes() {
    return qEnvironmentVariableIsSet("VEXA_BENCH_MINUTES")
               ? qEnvironmentVariable("VEXA_BENCH_MINUTES").toDouble()
               : 2.0;
}

// A 1080p60 camera clip `minutes` long whose picture moves as a ride's does.
inline test::CameraClipOptions footageOptions(double minutes) {
    test::CameraClipOptions options;
    options.duration = minutes * 60;
    options.width = 1920;
    options.height = 1080;
    options.frameRateNumerator = 60;
    options.motionRate = 50;
    return options;
}

} // namespace vexa::bench
