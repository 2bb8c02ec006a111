#pragma once

#include "platform/media/AudioOutput.h"
#include "platform/media/MediaTime.h"

#include <chrono>

namespace vexa::media {

// A player's time: the time it holds while stopped, or, while running, a media
// time anchored to a moment of the steady clock (advancing at the rate) or to
// the sound output's played time. Not locked: the player's lock guards it.
class PlaybackClock {
  public:
    explicit PlaybackClock(AudioOutput* audioOutput) : audioOutput_(audioOutput) {}

    double rate() const { return rate_; }
    void setRate(double rate) { rate_ = rate; }

    // The time shown while the clock stands.
    MediaTime heldTime() const { return heldTime_; }
    void hold(MediaTime time) { heldTime_ = time; }

    // Where the next run starts.
    MediaTime anchorTime() const { return anchorTime_; }
    void setAnchor(MediaTime time) { anchorTime_ = time; }

    bool running() const { return running_; }
    bool followsSound() const { return followsSound_; }
    // Starts from the anchor now: on the steady clock at the rate, or on the sound
    // output's played time when `followSound`.
    void start(bool followSound);
    void stop() { running_ = followsSound_ = false; }

    // The running clock's time in seconds.
    double seconds() const;
    // The time now, no later than `end`: the held time while the clock stands.
    MediaTime now(MediaTime end) const;

  private:
    using Clock = std::chrono::steady_clock;

    AudioOutput* audioOutput_;
    double rate_ = 0;
    MediaTime heldTime_ = MediaTime::zero();
    MediaTime anchorTime_ = MediaTime::zero();
    Clock::time_point anchorWall_;
    bool running_ = false;
    bool followsSound_ = false;
};

// Seconds as a MediaTime in microseconds; non-finite seconds are zero.
MediaTime playbackTime(double seconds);

} // namespace vexa::media
