#pragma once

#include "Engine/EngineProfile.h"
#include "Engine/GearLine.h"
#include "Telemetry/Telemetry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

// The engine reading of one ride: per-frame RPM, its origin, the gear line and
// the GPS speed, plus one sound classification per second.
struct EngineAnalysis {
    enum class Source : int64_t { none = 0, heard = 1, filled = 2 };

    struct SoundSecond {
        int64_t engine = 0; // whole percent
        int64_t speech = 0;
        int64_t wind = 0;
        std::string top;

        bool operator==(const SoundSecond&) const = default;
    };

    // Identity of the ride's files the reading was made from.
    struct Clip {
        std::vector<std::string> names;
        int64_t bytes = 0;
        double duration = 0;

        bool operator==(const Clip&) const = default;
    };

    static constexpr int64_t currentVersion = 1;

    int64_t version = currentVersion;
    Date analyzedAt{};
    EngineProfile profile;
    std::optional<Clip> clip;
    double duration = 0;
    double rate = 0;                 // frames per second of the frame series
    std::vector<int64_t> rpm;        // 0 where there is none
    std::vector<int64_t> confidence; // 0 to 100
    std::vector<int64_t> source;     // raw values of Source
    std::vector<int64_t> line;       // index into lines, negative for none
    std::vector<int64_t> speed;      // tenths of m/s, negative without GPS speed
    std::vector<GearLine> lines;
    std::vector<SoundSecond> sounds;

    bool operator==(const EngineAnalysis&) const = default;
};

} // namespace vexa
