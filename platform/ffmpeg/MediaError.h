#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::ffmpeg {

// A failure in reading, decoding or writing media. The message names the
// operation and the file; errors that came from FFmpeg carry its code and text.
class MediaError : public std::runtime_error {
  public:
    explicit MediaError(const std::string& message, int ffmpegCode = 0, std::vector<std::string> logged = {})
        : std::runtime_error(message), ffmpegCode_(ffmpegCode), logged_(std::move(logged)) {}

    // The negative AVERROR code, or 0 when the failure was our own finding.
    int ffmpegCode() const { return ffmpegCode_; }
    // The warnings and errors FFmpeg logged on this thread before the failure,
    // oldest first: details for the curious, not part of the message.
    const std::vector<std::string>& logged() const { return logged_; }

  private:
    int ffmpegCode_;
    std::vector<std::string> logged_;
};

// FFmpeg's own description of an error code (av_strerror).
std::string errorText(int code);

// "<operation> failed for <file>: <av_strerror text>", with what FFmpeg logged.
MediaError ffmpegError(int code, std::string_view operation, const std::filesystem::path& file);

// "<what> in <file>" for failures found by our own checks.
MediaError mediaError(std::string_view what, const std::filesystem::path& file);

} // namespace vexa::ffmpeg
