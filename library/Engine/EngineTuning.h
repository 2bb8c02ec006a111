#pragma once

#include "Core/JSONCoding.h"
#include "Core/UUID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

// The user's settings and hand fixes of one ride's engine reading.
struct EngineTuning {
    // The reading must pass through `rpm` at `time`.
    struct Pin {
        UUID id = UUID::random();
        double time = 0;
        double rpm = 0;

        static Pin make(double time, double rpm) { return {UUID::random(), time, rpm}; }

        bool operator==(const Pin&) const = default;
    };

    // A stretch with no engine (gear absent) or in a known gear (1 for first).
    struct Span {
        UUID id = UUID::random();
        double start = 0;
        double end = 0;
        std::optional<int64_t> gear;

        // Orders the two times; spans read from files are taken as written.
        static Span make(double a, double b, std::optional<int64_t> gear);
        bool contains(double time) const { return start <= time && time <= end; }

        bool operator==(const Span&) const = default;
    };

    double smoothing = 0.5; // 0 follows fast changes, 1 rides over brief misreadings
    double gearTrust = 0.4;
    double readings = 0.5; // higher accepts weaker sound as heard
    bool fillFromGears = true;
    bool leaveOutTalking = true;
    std::vector<Pin> pins;
    std::vector<Span> spans;
    std::vector<double> hiddenLines; // rpmPerMps of gear lines the user hid

    // The five settings at their defaults; fixes are not looked at.
    bool hasDefaultSettings() const;

    JSON toJSON() const;
    // Missing keys take their defaults; pins and spans need all their keys but a span's gear.
    static EngineTuning fromJSON(const JSON& value, const std::string& path);

    bool operator==(const EngineTuning&) const = default;
};

} // namespace vexa
