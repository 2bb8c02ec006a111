#pragma once

#include "Render/ClipTransition.h"

#include <optional>
#include <vector>

namespace vexa {

// Composition times of montage entries joined by cuts or overlapping
// transitions. Entry k occupies [starts[k], starts[k] + durations[k]]; its last
// overlaps[k + 1] seconds coincide with the first ones of entry k + 1.
struct MontageTiming {
    std::vector<double> starts;
    std::vector<double> durations;
    std::vector<ClipTransition> transitions; // in effect at each entry's incoming cut
    std::vector<double> overlaps;
    double duration = 0;

    // One transition per entry; missing ones count as cuts and the first is never used.
    MontageTiming(std::vector<double> durations, const std::vector<ClipTransition>& transitions);
    // The same dissolve (the crossfade brought into 0.2...2 s) at every cut, or plain cuts for 0.
    MontageTiming(std::vector<double> durations, double crossfade);

    // The same entries with every entry's end on the frame time nearest it, or
    // the one before where the entry's source (`longest`, seconds from its
    // start) ends sooner; starts follow their ends with the same overlaps. A
    // movie sampled every `frameDuration` then shows a cut on the frame nearest
    // it, and its length is a whole number of frames, the nearest.
    MontageTiming onFrames(double frameDuration, const std::vector<double>& longest) const;

    bool hasOverlaps() const;
    // The moment of every cut after the first entry: the middle of its overlap.
    std::vector<double> cuts() const;
    // The entry playing at a composition time; the switch falls at the middle of an overlap.
    std::optional<size_t> index(double time) const;

    bool operator==(const MontageTiming&) const = default;
};

} // namespace vexa
