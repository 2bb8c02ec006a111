/*
 * Lays entries end to end, pulling each start back by its overlap with the entry before. The
 * constructors first cut the requested transitions down to what both neighbours can spare.
 * onFrames derives a second timeline from the finished one, and the queries work on either.
 */
#include "Render/MontageTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vexa {

namespace {

// A transition never takes more than half of either neighbour less 0.05 s, so
// every entry keeps at least 0.1 s of its own.
constexpr double keptMargin = 0.05;
// Overlaps shorter than this stay plain cuts.
constexpr double shortestOverlap = 0.05;

std::vector<ClipTransition> sameAtEveryCut(size_t count, double crossfade) {
    const ClipTransition transition =
        crossfade > 0 ? ClipTransition{TransitionKind::dissolve, std::clamp(crossfade, 0.2, 2.0)}
                      : ClipTransition::cut;
    return std::vector<ClipTransition>(count, transition);
}

} // namespace

MontageTiming::MontageTiming(std::vector<double> durations_, const std::vector<ClipTransition>& given)
    : durations(std::move(durations_)) {
    const size_t n = durations.size();
    transitions.assign(n, ClipTransition::cut);
    overlaps.assign(n, 0);
    for (size_t k = 1; k < n && k < given.size(); ++k) {
        if (given[k].isCut()) continue;
        // Entries of 4 s and 1 s with a 2 s transition get min(2, 1.95, 0.45) = 0.45 s, so the
        // second starts at 3.55 and ends at 4.55.
        const double overlap = std::min(
            {given[k].duration, durations[k - 1] * 0.5 - keptMargin, durations[k] * 0.5 - keptMargin});
        if (!(overlap >= shortestOverlap)) continue; // NaN stays a cut too
        overlaps[k] = overlap;
        transitions[k] = given[k];
    }
    starts.resize(n);
    double end = 0;
    for (size_t k = 0; k < n; ++k) {
        starts[k] = end - overlaps[k];
        end = starts[k] + durations[k];
    }
    duration = end;
}

// durations_ is copied, not moved, because the other argument reads its size and the two may be
// evaluated in either order.
MontageTiming::MontageTiming(std::vector<double> durations_, double crossfade)
    : MontageTiming(durations_, sameAtEveryCut(durations_.size(), crossfade)) {}

MontageTiming MontageTiming::onFrames(double frameDuration, const std::vector<double>& longest) const {
    MontageTiming framed = *this;
    double end = 0;
    int64_t endFrame = 0;
    for (size_t k = 0; k < starts.size(); ++k) {
        // Starts follow the rounded end, but frames are rounded from the unrounded times, so
        // rounding errors do not add up along the timeline.
        const double start = end - overlaps[k];
        // Every entry keeps a frame of its own, however slow the frame rate.
        int64_t frame =
            std::max<int64_t>(std::llround((starts[k] + durations[k]) / frameDuration), endFrame + 1);
        // At 10 fps a first entry of 1.26 s with no more source rounds to frame 13, past its
        // source, and steps back to 12. The 1e-9 absorbs floating-point error.
        if (k < longest.size() && frame * frameDuration - start > longest[k] + 1e-9 && frame > endFrame + 1)
            --frame;
        endFrame = frame;
        end = static_cast<double>(frame) * frameDuration;
        framed.starts[k] = start;
        framed.durations[k] = end - start;
    }
    framed.duration = end;
    return framed;
}

bool MontageTiming::hasOverlaps() const {
    return std::any_of(overlaps.begin(), overlaps.end(), [](double overlap) { return overlap > 0; });
}

std::vector<double> MontageTiming::cuts() const {
    std::vector<double> result;
    for (size_t k = 1; k < starts.size(); ++k)
        result.push_back(starts[k] + overlaps[k] * 0.5);
    return result;
}

// A time exactly on a cut belongs to the incoming entry; times outside the montage give the first
// or last one.
std::optional<size_t> MontageTiming::index(double time) const {
    if (starts.empty()) return std::nullopt;
    size_t found = 0;
    for (size_t k = 1; k < starts.size(); ++k)
        if (time >= starts[k] + overlaps[k] * 0.5) found = k;
    return found;
}

} // namespace vexa
