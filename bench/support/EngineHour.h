#pragma once

#include "Engine/EngineEvidence.h"
#include "Engine/EngineProfile.h"
#include "support/SyntheticRide.h"

#include <filesystem>
#include <vector>

namespace vexa::bench {

// A synthesised one-hour ride for the engine benchmarks: an engine pulling
// through six gears with GPS speed, talking for 20 s every 5 minutes and wind
// for 30 s every 7 minutes, written as six ten-minute chapters of 48 kHz
// stereo AAC (GX010001.MP4 … GX060001.MP4).
struct EngineHour {
    static constexpr double seconds = 3600;
    static constexpr double chapterSeconds = 600;
    static constexpr int rate = 48000;

    EngineProfile bike; // a four-stroke single with its gearing
    test::SyntheticRide truth;
    std::vector<EngineEvidence::Chapter> chapters;

    static EngineHour write(const std::filesystem::path& folder);
};

} // namespace vexa::bench
