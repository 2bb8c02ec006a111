/*
 * Builds the exceptions for media failures, either from an FFmpeg error code or from a plain
 * finding.
 */
#include "platform/ffmpeg/MediaError.h"

#include "platform/ffmpeg/FFmpegLog.h"

extern "C" {
#include <libavutil/error.h>
}

namespace vexa::ffmpeg {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0) return "unknown error " + std::to_string(code);
    return text;
}

MediaError ffmpegError(int code, std::string_view operation, const std::filesystem::path& file) {
    std::string message(operation);
    message += " failed for ";
    message += file.string();
    message += ": ";
    message += errorText(code);
    // Taking the log empties this thread's store, so the next error carries only what is logged
    // after this one.
    return MediaError(message, code, takeLoggedProblems());
}

MediaError mediaError(std::string_view what, const std::filesystem::path& file) {
    std::string message(what);
    message += " in ";
    message += file.string();
    return MediaError(message);
}

} // namespace vexa::ffmpeg
