#pragma once

#include "Core/JSONCoding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vexa {

// One gear of an engine reading: a line through the origin of RPM against speed.
struct GearLine {
    double rpmPerMps = 0;
    std::optional<int64_t> gear; // 1 for first gear; absent when no gearing numbers the line
    bool predicted = false;
    std::optional<double> offset;
    double share = 0;

    // The same line against speed in miles and kilometres per hour.
    double rpmPerMph() const { return rpmPerMps * 0.44704; }
    double rpmPerKmh() const { return rpmPerMps / 3.6; }

    JSON toJSON() const;
    static GearLine fromJSON(const JSON& value, const std::string& path);

    bool operator==(const GearLine&) const = default;
};

} // namespace vexa
