#pragma once

#include "Core/JSONCoding.h"
#include "Core/UUID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// One bike's engine and gearing as the engine sound analysis needs it.
struct EngineProfile {
    enum class Cycle { twoStroke, fourStroke };

    // One pair of meshing gears or sprockets.
    struct Teeth {
        int64_t driving = 0;
        int64_t driven = 0;

        bool operator==(const Teeth&) const = default;
    };

    struct Gearing {
        std::vector<Teeth> gears;
        Teeth primary;
        Teeth finalDrive;
        double tireCircumference = 0; // metres
        std::optional<std::string> tireSize;

        bool operator==(const Gearing&) const = default;
    };

    UUID id;
    std::string name;
    Cycle cycle = Cycle::fourStroke;
    int64_t cylinders = 1;
    double idleRPM = 0;
    double maxRPM = 0;
    std::optional<Gearing> gearing;

    JSON toJSON() const;
    // Every key but "gearing" (and a gearing's "tireSize") is required.
    static EngineProfile fromJSON(const JSON& value, const std::string& path);

    bool operator==(const EngineProfile&) const = default;
};

std::string_view rawValue(EngineProfile::Cycle cycle);
std::optional<EngineProfile::Cycle> engineCycle(std::string_view raw);

} // namespace vexa
