#pragma once

#include "Render/ClipTransition.h"
#include "Render/MontageSegment.h"
#include "Render/MontageTiming.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace vexa {

// A timeline's clips as its montage plays them. The montage keeps a clip whose
// ride or photo is at hand and that lasts longer than 0.1 s, and joins the kept
// ones alone: every time that points into the video comes from here.
struct MontageClipTiming {
    MontageTiming kept;                           // the kept clips, in order, as the video holds them
    std::vector<size_t> keptClips;                // the timeline clip of each kept one
    std::vector<std::optional<size_t>> keptIndex; // per timeline clip, its place among the kept

    // Per timeline clip its length (none where its ride or photo is gone) and
    // the transition into it; missing transitions are cuts.
    MontageClipTiming(const std::vector<std::optional<double>>& lengths,
                      const std::vector<ClipTransition>& transitions);
    // Per timeline clip its segment, none where its ride or photo is gone.
    explicit MontageClipTiming(const std::vector<std::optional<MontageSegment>>& clips);
    // Clips that all have their ride or photo.
    explicit MontageClipTiming(const std::vector<MontageSegment>& clips);

    // Whether the montage keeps a clip of this length (none: its source is gone).
    static bool keeps(std::optional<double> length);

    // The video's length.
    double duration() const { return kept.duration; }
    // Where timeline clip `clip` starts in the video and how long it plays
    // there; none for a clip the video does not hold.
    std::optional<double> start(size_t clip) const;
    std::optional<double> length(size_t clip) const;
    // The timeline clip playing at a video time; the switch falls at the middle of an overlap.
    std::optional<size_t> clipAt(double time) const;

    bool operator==(const MontageClipTiming&) const = default;
};

} // namespace vexa
