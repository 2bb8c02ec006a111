#pragma once

#include "Render/MontageClipTiming.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vexa::app {
class AppModel;
}

namespace vexa::app::timeline {

// The clips as the montage plays them (beat-snapped when the music asks for
// it, each with its own transition or else the default), none of those it leaves out.
MontageClipTiming clipTiming(const AppModel& model);

// How long each timeline clip plays in the video: the time of the frames that
// show it; a clip the video leaves out keeps its trimmed length.
std::vector<double> clipPlays(const AppModel& model);

// A telling frame of a lane from `lo` to `hi`: 1.5 s in, or its middle when shorter,
// and never in its last 0.05 s.
double telltaleTime(double lo, double hi);

// The clip number N of the first "--select-clip=N" among `arguments`, when it is
// a whole number from 1 to `clipCount`; later such arguments are not looked at.
std::optional<size_t> selectClipOption(const QStringList& arguments, size_t clipCount);

// Where "--select-clip" shows clip `number` (from 1): 1.5 s into it, or its middle
// when shorter; none when the timing has no such clip (the timeline shrank meanwhile)
// or the video leaves it out.
std::optional<double> selectClipTime(const MontageClipTiming& timing, size_t number);

} // namespace vexa::app::timeline
