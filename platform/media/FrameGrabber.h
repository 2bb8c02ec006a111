#pragma once

#include "platform/image/Image.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoDecoder.h"

#include <filesystem>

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
