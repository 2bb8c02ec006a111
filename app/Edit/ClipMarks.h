#pragma once

#include "Core/ClosedRange.h"

#include <optional>
#include <vector>

namespace vexa::app::ClipMarks {

// In set at the playhead: at least 1 s before Out, inside the ride.
double inAt(double playhead, double clipEnd, double duration);
// Out set at the playhead: at least 1 s after In, inside the ride.
double outAt(double playhead, double clipStart, double duration);
// The In–Out range as shown and built: never shorter than 0.5 s.
ClosedRange clip(double clipStart, double clipEnd);
// The first range within 0.05 s of In and Out at both ends: this clip on the timeline.
std::optional<size_t> matchingUse(const std::vector<ClosedRange>& uses, double clipStart, double clipEnd);

} // namespace vexa::app::ClipMarks
