#pragma once

#include "platform/image/Image.h"
#include "platform/image/Yuv420Image.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct AVFrame;
struct AVBufferPool;

namespace vexa::media {

enum class VideoCodec { h264, hevc };

struct VideoEncoding {
    VideoCodec codec = VideoCodec::h264;
    int width = 0; // even, as 4:2:0 needs
    int height = 0;
    MediaTime frameDuration{1, 30};
    int64_t bitrate = 10'000'000; // average, bits per second
    // Most frames between key frames; 0 means two seconds' worth.
    int keyFrameInterval = 0;
    std::string preset = "medium"; // x264 / x265 speed preset
    int threads = 0;               // 0: the encoder's own choice

    // Frames per second × 2, rounded half away from zero (29.97 → 60, 23.976 → 48).
    int twoSecondKeyFrameInterval() const;

    friend bool operator==(const VideoEncoding&, const VideoEncoding&) = default;
};

struct AudioEncoding {
    int64_t bitrate = 192'000; // bits per second

    friend bool operator==(const AudioEncoding&, const AudioEncoding&) = default;
};

// A picture converted for the encoder (BT.709 4:2:0). Made by Writer::prepare
// on any thread, so conversion can run ahead of the encoder.
class EncoderFrame {
  public:
    EncoderFrame(EncoderFrame&& other) noexcept;
    EncoderFrame& operator=(EncoderFrame&& other) noexcept;
    ~EncoderFrame();

  private:
    friend class Writer;
    explicit EncoderFrame(AVFrame* frame) : frame_(frame) {}
    AVFrame* frame_ = nullptr;
};

// Encodes a movie: H.264 (libx264, High profile) or HEVC (libx265) video tagged
// BT.709 (primaries, transfer, matrix; limited range), optional AAC sound at
// 48 kHz stereo, in MP4 (QuickTime for a ".mov" destination) with the index at
// the front. The movie is written under a hidden temporary name in the
// destination's folder and renamed over the destination only by finish(): a
// failed or abandoned write never leaves a broken movie and never destroys an
// earlier file at the destination. A destination that is itself one of our
// working names (format::workingName) is that temporary name.
//
// Append calls come from one thread at a time. Failures throw MediaError
// naming the destination; the writer is then unusable and removes its
// temporary file when destroyed.
class Writer {
  public:
    static constexpr int audioSampleRate = 48000;
    static constexpr int audioChannelCount = 2;

    // Creates the temporary file, opens the encoders and writes the header.
    // Throws std::invalid_argument for odd or non-positive sizes or a
    // non-positive frame duration, MediaError when an encoder or the file cannot
    // be opened.
    Writer(std::filesystem::path destination, VideoEncoding video, std::optional<AudioEncoding> audio);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    const VideoEncoding& videoEncoding() const { return video_; }
    bool hasAudio() const;

    // Converts `picture` (of the encoding's size) for the encoder. Thread-safe.
    EncoderFrame prepare(const image::Image& picture) const;
    // Hands planes already in the encoder's form on without a copy: the frame
    // holds them until the encoder has taken them in. Thread-safe.
    EncoderFrame prepare(std::shared_ptr<const image::Yuv420Image> planes) const;

    // Encodes one frame shown from `time` (rounded to whole frame durations);
    // times must rise. Throws std::invalid_argument for a time at or before the
    // previous frame's.
    void appendVideo(EncoderFrame frame, MediaTime time);
    void appendVideo(const image::Image& picture, MediaTime time);

    // Appends interleaved stereo float samples at 48 kHz, following the ones
    // before (the first at time zero). Ignored without an audio track.
    void appendAudio(std::span<const float> interleaved);
    // Sample frames appended so far.
    int64_t audioFramesAppended() const { return audioFrames_; }

    // Drains the encoders, completes the file and moves it to the destination.
    void finish();
    // Stops writing and removes the temporary file; the destination is untouched.
    // Idempotent; also what destruction does when finish() was not reached.
    void cancel();

  private:
    struct State;

    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    VideoEncoding video_;
    std::unique_ptr<State> state_;
    std::shared_ptr<AVBufferPool> framePool_; // recycles converted frames' memory; thread-safe
    int64_t lastFrameIndex_ = -1;
    int64_t audioFrames_ = 0;
    bool done_ = false;
};

} // namespace vexa::media
