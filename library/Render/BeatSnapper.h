#pragma once

#include "Audio/MusicBed.h"
#include "Audio/MusicSettings.h"
#include "Render/ClipTransition.h"
#include "Render/MontageSegment.h"

#include <vector>

namespace vexa::BeatSnapper {

// New clip lengths whose cuts land on grid times (timeline seconds, ascending),
// the cut of two overlapping clips taken at the middle of their overlap. A cut
// moves at most 30 s later and never past what the clip's source has left
// (`available`), nor earlier than leaves the clip `minimum` seconds or room for
// its transitions; clips of 0.1 s or less keep their length. Fewer than two
// grid times change nothing.
std::vector<double> snap(const std::vector<double>& durations, const std::vector<double>& available,
                         const std::vector<ClipTransition>& transitions, const std::vector<double>& grid,
                         double minimum);
// The same with one dissolve of `crossfade` seconds (brought into 0.2…2 s) at
// every cut, or plain cuts when it is 0.
std::vector<double> snap(const std::vector<double>& durations, const std::vector<double>& available,
                         double crossfade, const std::vector<double>& grid, double minimum);

// The montage's segments with their lengths snapped to the song's cut grid
// (minimum 0.5 s); unchanged when the settings' snapping is off.
std::vector<MontageSegment> snap(const std::vector<MontageSegment>& segments, const MusicBed& music,
                                 const MusicSettings& settings);

} // namespace vexa::BeatSnapper
