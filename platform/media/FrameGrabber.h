#pragma once

#include "platform/image/Image.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoDecoder.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace vexa::media {

// Upright pictures of a movie at chosen times, at a bounded size: thumbnails,
// filmstrips and poster frames. Keeps its decoder open between calls, so a run
// of requests in time order is cheap. One thread at a time.
class FrameGrabber {
  public:
    struct Options {
        int maxPixelSide = 0; // longest side of the result; 0 = the movie's own size
        // keyFrame (the default) returns the key frame at or before the time:
        // fast, and what thumbnails need. exact returns the frame showing then.
        SeekAccuracy accuracy = SeekAccuracy::keyFrame;
    };

    struct Grab {
        image::Image image;   // BGRA premultiplied, turned upright by the display matrix
        MediaTime actualTime; // presentation time of the frame used
    };

    // Opens the first video track. Throws MediaError naming the file.
    explicit FrameGrabber(const std::filesystem::path& file);
    FrameGrabber(const std::filesystem::path& file, Options options);

    // The picture at `time`; times past the end give the last frame. Throws
    // MediaError when the movie yields no picture at all.
    Grab imageAt(MediaTime time);

    // Pictures at many times (a filmstrip), in the order of `times`. Decoding a
    // key frame cannot be split across threads, so the times are shared out
    // among up to `threads` grabbers of their own (0: one per core), run on the
    // shared worker pool. Progress
    // (0…1) is reported from the workers; nullopt when `stop` was requested.
    // Throws the first worker's MediaError.
    static std::optional<std::vector<Grab>> imagesAt(const std::filesystem::path& file,
                                                     const std::vector<MediaTime>& times, Options options,
                                                     int threads = 0, std::stop_token stop = {},
                                                     const std::function<void(double)>& progress = {});

    // Size of the pictures returned (after the display matrix).
    int width() const;
    int height() const;

  private:
    Options options_;
    VideoDecoder decoder_;
    int quarterTurns_ = 0; // clockwise
    bool mirrored_ = false;
};

} // namespace vexa::media
