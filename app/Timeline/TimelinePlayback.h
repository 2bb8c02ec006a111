#pragma once

#include "Render/MontageTiming.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vexa::app {
class AppModel;
}

namespace vexa::app::timeline {

// The montage's clip timing: the clips' lengths on the timeline (beat-snapped when
// the music asks for it) and each clip's own transition or else the default.
MontageTiming clipTiming(const AppModel& model);

// Which of the built composition's lanes shows clip `selected`, from the length of
// every clip's segment (none where its source is gone). The montage leaves out
// segments of 0.1 s or less, so only the longer ones before it count, and a clip
// that has no lane itself gets none rather than its neighbour's.
std::optional<size_t> laneIndex(const std::vector<std::optional<double>>& segmentDurations, size_t selected);

// A telling frame of a lane from `lo` to `hi`: 1.5 s in, or its middle when shorter,
// and never in its last 0.05 s.
double telltaleTime(double lo, double hi);

// The clip number N of the first "--select-clip=N" among `arguments`, when it is
// a whole number from 1 to `clipCount`; later such arguments are not looked at.
std::optional<size_t> selectClipOption(const QStringList& arguments, size_t clipCount);

// Where "--select-clip" shows clip `number` (from 1): 1.5 s into it, or its middle
// when shorter; none when the timing has no such clip (the timeline shrank meanwhile).
std::optional<double> selectClipTime(const MontageTiming& timing, size_t number);

} // namespace vexa::app::timeline
