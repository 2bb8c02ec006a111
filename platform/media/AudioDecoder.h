#pragma once

#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace vexa::media {

// Interleaved 32-bit float PCM at a sample rate with a channel count (in the
// default layout for that count: mono, stereo, …).
struct AudioFormat {
    int sampleRate = 48000;
    int channelCount = 2;

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// Decodes one audio track to interleaved float PCM in a chosen format
// (libswresample). Sample n of the output lies at n / sampleRate seconds on
// the file's timeline (Asset::timelineOrigin: a song's 0 is its first sample).
// One thread at a time.
class AudioDecoder {
  public:
    // Opens the track with `trackID` (Asset numbering), or the first audio track
    // when trackID is 0. Throws MediaError naming the file when it cannot be
    // opened or has no such audio track, or for a format out of range.
    AudioDecoder(const std::filesystem::path& file, int32_t trackID = 0, AudioFormat format = {});
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    const AssetTrack& track() const;
    AudioFormat format() const;

    // The next read starts at `time` (negative times start with silence up to 0).
    void seek(MediaTime time);

    // Fills `out` with up to out.size() / channelCount frames from the current
    // position and returns how many frames it wrote: fewer only at the end of
    // the track, 0 once past it. Gaps in the stream read as silence.
    size_t read(std::span<float> out);

    // The whole track, with progress (0…1, from this thread) and cancellation:
    // nullopt when `stop` was requested.
    static std::optional<std::vector<float>> decodeAll(const std::filesystem::path& file, int32_t trackID,
                                                       AudioFormat format, std::stop_token stop = {},
                                                       const std::function<void(double)>& progress = {});

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vexa::media
