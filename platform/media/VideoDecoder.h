#pragma once

#include "platform/image/Image.h"
#include "platform/image/Yuv420Image.h"
#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace vexa::media {

// One decoded picture and the span of the track's timeline it covers.
struct VideoFrame {
    std::shared_ptr<const image::Image> image; // BGRA premultiplied (opaque); none when `planes` is given
    std::shared_ptr<const image::Yuv420Image> planes; // the decoded planes, for FrameForm::planes only
    MediaTime presentationTime;
    // Until the next frame's presentation time; the last frame lasts its
    // stored duration (or the nominal frame duration).
    MediaTime duration;

    TimeRange timeRange() const { return {presentationTime, duration}; }
};

// How closely frameAt must match the requested time.
enum class SeekAccuracy {
    exact,   // the frame whose [start, next start) contains the time
    keyFrame // the key frame at or before the time: far cheaper, for thumbnails
};

// What a frame is returned as.
enum class FrameForm {
    picture, // BGRA
    // The decoder's own planes when they are already in the encoder's form
    // (8-bit 4:2:0, BT.709 limited range, full size), else BGRA: an export
    // that keeps a lane in YUV skips two conversions.
    planes
};

// Decodes one video track of one file to BGRA frames, with FFmpeg's own
// threads. Frames are pictures as stored (the display matrix is not applied).
//
// Thread safety: an instance is used by one thread at a time; callers that
// share one serialise their calls. Separate instances, also on the same file,
// are independent and may run in parallel.
class VideoDecoder {
  public:
    struct Options {
        int threadCount = 0;        // decoder threads; 0 lets FFmpeg choose
        int maxPixelSide = 0;       // scale frames down to fit this side (keeping the aspect); 0 = full size
        bool preview = false;       // trade invisible detail for speed (thumbnails, scrubbing)
        bool keyFramesOnly = false; // decode nothing but key frames (key-frame thumbnails)
    };

    // Opens the track with `trackID` (Asset numbering), or the first video
    // track when trackID is 0. Throws MediaError naming the file when it
    // cannot be opened, has no such video track, or its codec is unsupported.
    explicit VideoDecoder(const std::filesystem::path& file, int32_t trackID = 0);
    VideoDecoder(const std::filesystem::path& file, int32_t trackID, Options options);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    const std::filesystem::path& file() const;
    const AssetTrack& track() const;
    // Size of the frames this decoder returns.
    int outputWidth() const;
    int outputHeight() const;

    // The frame showing at `time`. Times before the first frame give the first
    // frame; nullopt past the end of the last frame. Asking again for a time
    // inside the frame last returned costs nothing; moving forward a little
    // decodes forward, anything else seeks. A damaged stream gives the frames
    // that can be decoded; a stream that ends early behaves as a shorter track.
    std::optional<VideoFrame> frameAt(MediaTime time, SeekAccuracy accuracy = SeekAccuracy::exact,
                                      FrameForm form = FrameForm::picture);

    // The frame after the one last returned (the first frame after opening, or
    // the frame containing the time of the last seek); nullopt at the end.
    std::optional<VideoFrame> nextFrame();

    // Positions the decoder so that nextFrame() returns the frame containing `time`.
    void seek(MediaTime time);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vexa::media
