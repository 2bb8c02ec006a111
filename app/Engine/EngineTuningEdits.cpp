/*
 * Works out edits to an engine tuning and to a bike's RPM range, without touching a widget or a
 * ride. Gear lines are matched through one shared helper, so looking up, hiding and showing a line
 * agree on which stored values count. setHidden changes the tuning it is given; the other
 * functions return a new value or an answer.
 */
#include "app/Engine/EngineTuningEdits.h"

#include "Core/CountCap.h"
#include "Engine/BikeFile.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::EngineTuningEdits {
namespace {

// Comparing logarithms makes the match work the same in both directions: for a line at 100, a
// stored 101 or 99.5 matches and 103 does not. Zero, negative and NaN values match nothing.
bool sameLine(double stored, double rpmPerMps) {
    if (!(stored > 0) || !(rpmPerMps > 0)) return false;
    return std::abs(std::log(stored / rpmPerMps)) < std::log(1.02);
}

} // namespace

bool isHidden(const std::vector<double>& hidden, double rpmPerMps) {
    return std::any_of(hidden.begin(), hidden.end(), [&](double h) { return sameLine(h, rpmPerMps); });
}

bool setHidden(EngineTuning& tuning, double rpmPerMps, bool hide) {
    // Lines hidden in earlier readings stay with the tuning, so they can add up.
    if (hide && !isHidden(tuning.hiddenLines, rpmPerMps) && tuning.hiddenLines.size() >= mostFew)
        return false;
    // A line that is already hidden passes the check above even when the list is full, because its
    // old value is dropped here before the new one is stored.
    std::erase_if(tuning.hiddenLines, [&](double h) { return sameLine(h, rpmPerMps); });
    if (hide) tuning.hiddenLines.push_back(rpmPerMps);
    return true;
}

std::optional<EngineProfile> withRange(const EngineProfile& bike, RangeEnd end, double rpm) {
    if (!BikeFile::isUsableRPM(rpm)) return std::nullopt;
    EngineProfile changed = bike;
    (end == RangeEnd::idle ? changed.idleRPM : changed.maxRPM) = rpm;
    // Strictly above: an idle of 1500 needs a maximum over 3000, and 3000 itself is refused.
    if (!(changed.maxRPM > 2 * changed.idleRPM)) return std::nullopt;
    return changed;
}

EngineTuning restoredSettings(const EngineTuning& tuning) {
    EngineTuning restored;
    restored.pins = tuning.pins;
    restored.spans = tuning.spans;
    restored.hiddenLines = tuning.hiddenLines;
    return restored;
}

EngineProfile restoredRange(const EngineProfile& bike, const std::vector<EngineProfile>& choices) {
    EngineProfile restored = bike;
    const auto saved = std::find_if(choices.begin(), choices.end(),
                                    [&](const EngineProfile& choice) { return choice.id == bike.id; });
    if (saved != choices.end()) {
        restored.idleRPM = saved->idleRPM;
        restored.maxRPM = saved->maxRPM;
    }
    return restored;
}

double pinDefault(std::optional<double> rpmAtPlayhead, const std::optional<EngineProfile>& bike) {
    double rpm = 4000;
    if (rpmAtPlayhead && BikeFile::isUsableRPM(*rpmAtPlayhead))
        rpm = *rpmAtPlayhead;
    else if (bike && BikeFile::isUsableRPM(bike->maxRPM))
        rpm = bike->maxRPM / 2;
    return std::round(rpm);
}

bool canPin(double rpm) {
    return BikeFile::isUsableRPM(rpm) && rpm >= 300;
}

bool hasInOut(double clipStart, double clipEnd, double duration) {
    // In a ride of 60 seconds, marks at 0 and 59 leave out exactly one second and do not count; 0
    // and 58.5 do.
    return clipEnd - clipStart < duration - 1;
}

} // namespace vexa::app::EngineTuningEdits
