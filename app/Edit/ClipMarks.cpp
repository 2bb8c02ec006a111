/*
 * Plain arithmetic on clip marks in seconds: it places one mark against the other, stretches too
 * short a clip and looks for a range equal to it.
 */
#include "app/Edit/ClipMarks.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::ClipMarks {

// The inner max keeps clamp's upper bound from falling below 0 when the duration is negative.
double inAt(double playhead, double clipEnd, double duration) {
    return std::clamp(std::min(playhead, clipEnd - 1), 0.0, std::max(duration, 0.0));
}

double outAt(double playhead, double clipStart, double duration) {
    return std::clamp(std::max(playhead, clipStart + 1), 0.0, std::max(duration, 0.0));
}

ClosedRange clip(double clipStart, double clipEnd) {
    return {clipStart, std::max(clipEnd, clipStart + 0.5)};
}

std::optional<size_t> matchingUse(const std::vector<ClosedRange>& uses, double clipStart, double clipEnd) {
    for (size_t i = 0; i < uses.size(); ++i) {
        if (std::abs(uses[i].lower - clipStart) < 0.05 && std::abs(uses[i].upper - clipEnd) < 0.05) return i;
    }
    return std::nullopt;
}

} // namespace vexa::app::ClipMarks
