#pragma once

#include "Align/RideAlignment.h"
#include "Align/SyncMark.h"
#include "Core/UUID.h"
#include "Render/CompareMode.h"
#include "app/Core/WorkspaceChoices.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace vexa::app::compare {

// The length the export sheet shows and checks: that of the comparison the
// export builds in that mode.
double exportDuration(const RideAlignment& alignment, CompareMode mode);

// A mark is refused where ride A already has one closer than 0.05 s.
bool hasMarkNear(const std::vector<SyncMark>& marks, double aTime);

// Where a new mark lands in the list sorted by ride A's time, counted from 1;
// the number of marks when it is not there.
size_t markNumber(const std::vector<SyncMark>& marks, const UUID& id);

// Where the marking players open: at the pair's last mark, else A at its In and B at 0.
struct MarkingStart {
    double a = 0;
    double b = 0;
};
MarkingStart markingStart(const std::vector<SyncMark>& marks, double aIn);

// A one-second step of a marking player: from its own time, never below 0.
double secondsStepTarget(double current, double delta);

} // namespace vexa::app::compare
