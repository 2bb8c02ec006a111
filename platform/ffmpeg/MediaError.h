#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexa::ffmpeg {

// A failure in reading, decoding or writing media. The message names the
// operation and the file; errors that came from FFmpeg carry its code and text.
class MediaError : public std::runtime_error {
  public:
    explicit MediaError(const std::string& message, int ffmpegCode = 0)
        : std::runtime_error(message), ffmpegCode_(ffmpegCode) {}

    // The negative AVERROR code, or 0 when the failure was our own finding.
    int ffmpegCode() const { return ffmpegCode_; }

  private:
    int ffmpegCode_;
};

// FFmpeg's own description of an error code (av_strerror).
std::string errorText(int code);

// "<operation> failed for <file>: <av_strerror text>".
MediaError ffmpegError(int code, std::string_view operation, const std::filesystem::path& file);

// "<what> in <file>" for failures found by our own checks.
MediaError mediaError(std::string_view what, const std::filesystem::path& file);

} // namespace vexa::ffmpeg
