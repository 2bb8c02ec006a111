#pragma once

#include "Core/CountCap.h"
#include "Core/JSONCoding.h"
#include "Core/UUID.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// One bike's engine and gearing as the engine sound analysis needs it.
struct EngineProfile {
    enum class Cycle { twoStroke, fourStroke };
    static constexpr std::array<Cycle, 2> allCycles{Cycle::twoStroke, Cycle::fourStroke};

    // One pair of meshing gears or sprockets.
    struct Teeth {
        int64_t driving = 0;
        int64_t driven = 0;

        // "13:45", "13/45", " 13 : 45 "; pieces that are not integers are dropped,
        // and exactly two counts of at least 1 must remain.
        static std::optional<Teeth> parse(std::string_view text);

        // driven / driving; 0 when driving is below 1.
        double ratio() const;
        // "13:45"
        std::string description() const;

        bool operator==(const Teeth&) const = default;
    };

    struct Gearing {
        std::vector<Teeth> gears;
        Teeth primary;
        Teeth finalDrive;
        double tireCircumference = 0; // metres
        std::optional<std::string> tireSize;

        // The most gears a bike holds: its reader keeps no more, nor does its editor.
        static constexpr std::size_t mostGears = mostFew;

        // Engine RPM per m/s of road speed for each gear, first gear first; empty
        // without gears or without a positive circumference.
        std::vector<double> rpmPerMps() const;
        // Rolling circumference in metres of a size such as "140/80-18" or
        // "120/70 ZR17": width mm, aspect %, rim inches; absent when unreadable.
        static std::optional<double> circumference(std::string_view tireSize);

        bool operator==(const Gearing&) const = default;
    };

    UUID id;
    std::string name;
    Cycle cycle = Cycle::fourStroke;
    int64_t cylinders = 1;
    double idleRPM = 0;
    double maxRPM = 0;
    std::optional<Gearing> gearing;

    // Typical engines, made once per run (each with its own fresh id), without gearing.
    static const EngineProfile& twoStrokeSingle();
    static const EngineProfile& fourStrokeSingle();
    static const EngineProfile& fourStrokeTwin();

    // Firing pulses per crankshaft turn; fewer than one cylinder counts as one.
    double pulsesPerRev() const;
    double pulseHz(double rpm) const;
    double rpm(double pulseHz) const;
    // "4-stroke twin", "2-stroke single", "4-stroke 6-cylinder"
    std::string engineDescription() const;

    JSON toJSON() const;
    // Every key but "gearing" (and a gearing's "tireSize") is required.
    static EngineProfile fromJSON(const JSON& value, const std::string& path);

    bool operator==(const EngineProfile&) const = default;
};

std::string_view rawValue(EngineProfile::Cycle cycle);
std::optional<EngineProfile::Cycle> engineCycle(std::string_view raw);
// "2-stroke", "4-stroke"
std::string_view title(EngineProfile::Cycle cycle);

} // namespace vexa
