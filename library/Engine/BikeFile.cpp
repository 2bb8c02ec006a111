/*
 * Turns the bytes of a bike file into an engine profile or nothing: the size is checked before any
 * parsing, and isUsable then judges the parsed values.
 */
#include "Engine/BikeFile.h"

#include "Core/CountCap.h"

#include <algorithm>
#include <cmath>

namespace vexa::BikeFile {

bool isUsableRPM(double rpm) {
    return std::isfinite(rpm) && rpm > 0 && rpm <= maxRPM;
}

bool isUsable(const EngineProfile& bike) {
    if (bike.cylinders < 1 || bike.cylinders > 16) return false;
    // isUsableRPM has refused NaN and infinity before idle and maximum are compared; equal speeds
    // are refused too.
    if (!isUsableRPM(bike.idleRPM) || !isUsableRPM(bike.maxRPM) || bike.idleRPM >= bike.maxRPM) return false;
    if (!bike.gearing) return true;
    const auto positive = [](const EngineProfile::Teeth& teeth) {
        return teeth.driving > 0 && teeth.driven > 0;
    };
    const auto& gearing = *bike.gearing;
    // all_of is true for an empty list, so a gearing without gears passes if its other values do.
    return std::all_of(gearing.gears.begin(), gearing.gears.end(), positive) && positive(gearing.primary) &&
           positive(gearing.finalDrive) && std::isfinite(gearing.tireCircumference) &&
           gearing.tireCircumference > 0;
}

std::optional<EngineProfile> decoded(std::string_view bytes) {
    if (bytes.size() > maxBytes) return std::nullopt;
    try {
        EngineProfile bike = EngineProfile::fromJSON(parseJSON(bytes, mostBikeEntries), "bike");
        if (isUsable(bike)) return bike;
    } catch (const JSONDecodeError&) {
        // Not a bike: the caller falls back to its own choice.
    }
    return std::nullopt;
}

} // namespace vexa::BikeFile
