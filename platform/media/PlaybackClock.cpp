/*
 * Derives media time from the steady clock or the sound output's progress, measured from the
 * anchor time, which is set before the clock starts.
 */
#include "platform/media/PlaybackClock.h"

#include <cmath>

namespace vexa::media {

MediaTime playbackTime(double seconds) {
    return MediaTime::fromSeconds(std::isfinite(seconds) ? seconds : 0, 1'000'000)
        .value_or(MediaTime::zero());
}

void PlaybackClock::start(bool followSound) {
    anchorWall_ = Clock::now();
    running_ = true;
    followsSound_ = followSound;
}

double PlaybackClock::seconds() const {
    // The rate is not applied to played sound, and this path needs a non-null output.
    if (followsSound_) return anchorTime_.seconds() + audioOutput_->playedSeconds();
    const double elapsed = std::chrono::duration<double>(Clock::now() - anchorWall_).count();
    return anchorTime_.seconds() + elapsed * rate_;
}

MediaTime PlaybackClock::now(MediaTime end) const {
    if (!running_) return heldTime_;
    return min(playbackTime(seconds()), end);
}

} // namespace vexa::media
