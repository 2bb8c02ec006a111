/*
 * Moves the cuts of a montage onto beat times by changing clip lengths. The segment overload
 * gathers lengths, available source and transitions from the segments, the crossfade overload
 * repeats one transition for all clips, and both end in the first snap. That one calls pass
 * repeatedly, because new lengths can change the overlaps from which the cut positions were worked
 * out, and stops once the overlaps settle or the passes run out.
 */
#include "Render/BeatSnapper.h"

#include "Render/MontageTiming.h"

#include <algorithm>
#include <cmath>

namespace vexa::BeatSnapper {
namespace {

constexpr double shortClip = 0.1;    // clips this short or shorter are left alone
constexpr double longestGrowth = 30; // seconds a cut may move later
constexpr double transitionMargin = 0.2;
// Keeps a grid time that lies exactly on a limit from being lost to rounding.
constexpr double tolerance = 1e-9;
constexpr double settledOverlap = 1e-6;
constexpr int maximumPasses = 3;
constexpr double segmentMinimum = 0.5;

// The entry at an index belongs to the cut before that clip; clips past the end of the list have
// no transition.
double transitionLength(const std::vector<ClipTransition>& transitions, size_t index) {
    return index < transitions.size() ? transitions[index].duration : 0;
}

// One pass over the clips from their given lengths, with the overlaps in effect.
std::vector<double> pass(const std::vector<double>& durations, const std::vector<double>& available,
                         const std::vector<ClipTransition>& transitions, const std::vector<double>& grid,
                         double minimum, const std::vector<double>& overlaps) {
    const size_t count = durations.size();
    std::vector<double> result = durations;
    double position = 0;
    for (size_t i = 0; i < count; ++i) {
        const double d = durations[i];
        if (d <= shortClip) continue;
        const double out = i + 1 < count ? overlaps[i + 1] : 0;
        double longestTransition = 0;
        if (i >= 1) longestTransition = std::max(longestTransition, transitionLength(transitions, i));
        if (i + 1 < count)
            longestTransition = std::max(longestTransition, transitionLength(transitions, i + 1));
        // Room for a transition at both ends: with a longest neighbour of 0.8 s and a minimum of
        // 0.5 s the clip keeps at least 1.8 s.
        const double shortest = std::max(minimum, 2 * longestTransition + transitionMargin);
        const double avail = i < available.size() ? available[i] : d;

        // A clip that is already below the shortest length, with no more source to use, is not
        // asked to reach it; the limit drops to what it has.
        const double lo = position + std::min(std::max(d, avail), shortest) - out / 2 - tolerance;
        // When less source is available than the present length, the limit stays at that length,
        // so the clip is not forced shorter.
        const double hi = position + std::max(d, std::min(d + longestGrowth, avail)) - out / 2 + tolerance;
        const double present = position + d - out / 2;
        const double* nearest = nullptr;
        // The strict comparison keeps the earlier of two equally near grid times. With none in
        // reach the clip keeps its length.
        for (const double& t : grid)
            if (t >= lo && t <= hi && (!nearest || std::abs(t - present) < std::abs(*nearest - present)))
                nearest = &t;
        // A clip at 10 s, 4 s long with a 0.8 s overlap, has its cut at 13.6 s. For a beat at 13.9
        // s it becomes 4.3 s long, so the next clip starts at 13.5 s and the overlap is centred on
        // the beat.
        if (nearest) result[i] = *nearest - position + out / 2;
        position += result[i] - out;
    }
    return result;
}

bool settled(const std::vector<double>& used, const std::vector<double>& now) {
    for (size_t k = 0; k < now.size(); ++k)
        if (std::abs(now[k] - used[k]) >= settledOverlap) return false;
    return true;
}

} // namespace

std::vector<double> snap(const std::vector<double>& durations, const std::vector<double>& available,
                         const std::vector<ClipTransition>& transitions, const std::vector<double>& grid,
                         double minimum) {
    if (grid.size() < 2 || durations.empty()) return durations;
    std::vector<double> overlaps = MontageTiming(durations, transitions).overlaps;
    std::vector<double> result;
    for (int round = 1;; ++round) {
        // Each pass starts from the given durations, not from the last result, so changes do not
        // pile up; only the overlaps are carried over.
        result = pass(durations, available, transitions, grid, minimum, overlaps);
        const MontageTiming timing(result, transitions);
        if (!timing.hasOverlaps() || settled(overlaps, timing.overlaps) || round == maximumPasses) break;
        overlaps = timing.overlaps;
    }
    return result;
}

std::vector<double> snap(const std::vector<double>& durations, const std::vector<double>& available,
                         double crossfade, const std::vector<double>& grid, double minimum) {
    const ClipTransition transition =
        crossfade > 0 ? ClipTransition::make(TransitionKind::dissolve, crossfade) : ClipTransition::cut;
    return snap(durations, available, std::vector<ClipTransition>(durations.size(), transition), grid,
                minimum);
}

std::vector<MontageSegment> snap(const std::vector<MontageSegment>& segments, const MusicBed& music,
                                 const MusicSettings& settings) {
    if (settings.snap == BeatSnap::off) return segments;
    std::vector<double> durations, available;
    std::vector<ClipTransition> transitions;
    for (const MontageSegment& segment : segments) {
        durations.push_back(segment.duration());
        available.push_back(segment.available());
        transitions.push_back(segment.transition);
    }
    const std::vector<double> lengths =
        snap(durations, available, transitions, music.cutGrid(settings), segmentMinimum);
    std::vector<MontageSegment> snapped;
    // The lengths come back one for each segment in the same order, so the indexes match.
    for (size_t i = 0; i < segments.size(); ++i)
        snapped.push_back(segments[i].playing(lengths[i]));
    return snapped;
}

} // namespace vexa::BeatSnapper
