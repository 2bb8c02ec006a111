#pragma once

#include "platform/media/AudioMix.h"
#include "platform/media/Composition.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>

namespace vexa::media {

// Renders a composition's sound as 48 kHz interleaved stereo float: every audio track
// decoded and resampled, placed at its composition times (silent in gaps), scaled by
// its volume curve from the audio mix, and summed. Pulled in chunks by exports and by
// the player. One instance serves one reader thread at a time.
class AudioPump {
  public:
    static constexpr int sampleRate = 48000;
    static constexpr int channelCount = 2;

    // `audioMix` may be null: every track plays at volume 1.
    AudioPump(std::shared_ptr<const Composition> composition, std::shared_ptr<const AudioMix> audioMix,
              MediaTime start = MediaTime::zero());
    ~AudioPump();
    AudioPump(const AudioPump&) = delete;
    AudioPump& operator=(const AudioPump&) = delete;

    // Fills `out` (a whole number of stereo frames; a trailing odd float is left alone)
    // from the current position and advances it. Returns the frames written: fewer than
    // asked only at the composition's end, 0 past it. Throws MediaError naming the file
    // when a source's sound cannot be read; stops early (returning what it has) when
    // `stop` is requested.
    size_t read(std::span<float> out, std::stop_token stop = {});

    // Moves to `time` (rounded down to a whole sample).
    void seek(MediaTime time);
    // The position in sample frames from composition time zero.
    int64_t position() const { return position_; }
    MediaTime time() const { return {position_, sampleRate}; }
    // Sample frames from zero to the composition's end (the end rounded up).
    int64_t length() const { return length_; }

  private:
    class TrackReader;

    std::shared_ptr<const Composition> composition_;
    std::shared_ptr<const AudioMix> audioMix_;
    std::vector<std::unique_ptr<TrackReader>> readers_;
    int64_t position_ = 0;
    int64_t length_ = 0;
};

} // namespace vexa::media
