/*
 * Works out which timeline clips a montage keeps and translates between two numberings: a clip's
 * place on the timeline and its place among the kept ones. The constructors taking segments reduce
 * them to lengths and transitions and end in the first constructor, which fills both index tables
 * and then computes the timing from the kept clips alone. The lookups go through those tables, so
 * the tables and the timing must always change together.
 */
#include "Render/MontageClipTiming.h"

namespace vexa {

namespace {

constexpr double shortestKept = 0.1; // clips this long or shorter are left out

// A segment that is present but holds neither a ride nor a photo counts as gone, just like an
// empty one.
std::vector<std::optional<double>> segmentLengths(const std::vector<std::optional<MontageSegment>>& clips) {
    std::vector<std::optional<double>> lengths;
    lengths.reserve(clips.size());
    for (const auto& clip : clips)
        lengths.push_back(clip && (clip->ride() || clip->photo()) ? std::optional(clip->duration())
                                                                  : std::nullopt);
    return lengths;
}

std::vector<ClipTransition> segmentTransitions(const std::vector<std::optional<MontageSegment>>& clips) {
    std::vector<ClipTransition> transitions;
    transitions.reserve(clips.size());
    for (const auto& clip : clips)
        transitions.push_back(clip ? clip->transition : ClipTransition::cut);
    return transitions;
}

std::vector<std::optional<MontageSegment>> allPresent(const std::vector<MontageSegment>& clips) {
    return {clips.begin(), clips.end()};
}

} // namespace

MontageClipTiming::MontageClipTiming(const std::vector<std::optional<double>>& lengths,
                                     const std::vector<ClipTransition>& transitions)
    : kept({}, std::vector<ClipTransition>{}), keptIndex(lengths.size()) {
    std::vector<double> keptLengths;
    std::vector<ClipTransition> keptTransitions;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (!keeps(lengths[i])) continue;
        // The size before the push is the clip's place among the kept. Lengths 5, none, 0.05 and 3
        // give keptClips {0, 3} and keptIndex {0, none, none, 1}.
        keptIndex[i] = keptClips.size();
        keptClips.push_back(i);
        keptLengths.push_back(*lengths[i]);
        // A kept clip comes in by its own transition, whatever was left out before it.
        keptTransitions.push_back(i < transitions.size() ? transitions[i] : ClipTransition::cut);
    }
    kept = MontageTiming(std::move(keptLengths), keptTransitions);
}

MontageClipTiming::MontageClipTiming(const std::vector<std::optional<MontageSegment>>& clips)
    : MontageClipTiming(segmentLengths(clips), segmentTransitions(clips)) {}

MontageClipTiming::MontageClipTiming(const std::vector<MontageSegment>& clips)
    : MontageClipTiming(allPresent(clips)) {}

bool MontageClipTiming::keeps(std::optional<double> length) {
    // The comparison is strict, so a clip of exactly 0.1 s is left out.
    return length && *length > shortestKept;
}

std::optional<double> MontageClipTiming::start(size_t clip) const {
    // A number past the end of the timeline gets the same answer as a clip that was left out.
    if (clip >= keptIndex.size() || !keptIndex[clip]) return std::nullopt;
    return kept.starts[*keptIndex[clip]];
}

std::optional<double> MontageClipTiming::length(size_t clip) const {
    if (clip >= keptIndex.size() || !keptIndex[clip]) return std::nullopt;
    return kept.durations[*keptIndex[clip]];
}

std::optional<size_t> MontageClipTiming::clipAt(double time) const {
    const auto index = kept.index(time);
    if (!index) return std::nullopt;
    // Turns the place among the kept back into a timeline number, so callers never see the inner
    // numbering.
    return keptClips[*index];
}

} // namespace vexa
