/*
 * Lets the timing choose the entries to keep, derives the movie's frame duration from them and
 * moves their ends onto its frames.
 */
#include "Render/MontageFrames.h"

#include "Render/CompositionOperations.h"

namespace vexa {

namespace {

constexpr double ridelessFrameRate = 30; // of a montage without rides

} // namespace

FramedMontage::FramedMontage(const std::vector<std::optional<MontageSegment>>& clips,
                             std::optional<double> maxFPS)
    : timing(clips) {
    const Ride* firstRide = nullptr;
    std::vector<double> longest;
    for (size_t i : timing.keptClips) {
        if (!firstRide) firstRide = clips[i]->ride();
        // Filled in keptClips order, since onFrames matches these limits to entries by position.
        longest.push_back(clips[i]->available());
    }
    frame = CompositionFactory::frameDuration(firstRide ? firstRide->frameRate() : ridelessFrameRate, maxFPS);
    timing.kept = timing.kept.onFrames(frame.seconds(), longest);
}

} // namespace vexa
