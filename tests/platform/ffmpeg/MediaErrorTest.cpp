/*
 * Checks the wording and the code of media errors, both those that come from an FFmpeg call and
 * those the program finds itself.
 */
#include "platform/ffmpeg/MediaError.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

namespace vexa::ffmpeg {

TEST(MediaError, FFmpegErrorNamesOperationFileAndCause) {
    const MediaError error = ffmpegError(AVERROR_INVALIDDATA, "Opening", "/tmp/clip.mp4");
    EXPECT_EQ(std::string(error.what()),
              "Opening failed for /tmp/clip.mp4: Invalid data found when processing input");
    EXPECT_EQ(error.ffmpegCode(), AVERROR_INVALIDDATA);
}

TEST(MediaError, OwnFindingHasNoFFmpegCode) {
    const MediaError error = mediaError("No video track", "a.mov");
    EXPECT_EQ(std::string(error.what()), "No video track in a.mov");
    // FFmpeg's error codes are negative, so 0 cannot be mistaken for one.
    EXPECT_EQ(error.ffmpegCode(), 0);
}

} // namespace vexa::ffmpeg
