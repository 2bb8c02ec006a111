#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace vexa::media {

// A sound device the player plays through (the application wraps Qt Multimedia's
// audio sink). It pulls 48 kHz interleaved stereo float from the player's source on a
// thread of its own and tells how much it has played, which is the player's clock.
class AudioOutput {
  public:
    // Fills the span (a whole number of stereo frames) and returns the floats written;
    // fewer than asked means the rest is silence.
    using Source = std::function<size_t(std::span<float>)>;

    virtual ~AudioOutput() = default;
    // Starts pulling from `source`; the played time restarts at zero.
    virtual void start(Source source) = 0;
    // Stops pulling and drops what is buffered; returns once `source` is no longer called.
    virtual void stop() = 0;
    // Seconds of sound heard since `start` (what the listener hears, latency included).
    virtual double playedSeconds() const = 0;
};

} // namespace vexa::media
