/*
 * Rethrows a stored exception to learn its type, then gives the text to show for it or tells
 * whether it was a cancellation.
 */
#include "Core/ErrorText.h"

#include "Core/Job.h"
#include "Core/VexaError.h"
#include "platform/ffmpeg/MediaError.h"

#include <new>

namespace vexa {
namespace {

std::string orFallback(std::string text, std::string_view fallback) {
    return text.empty() ? std::string(fallback) : text;
}

} // namespace

std::optional<std::string> describe(std::exception_ptr error, std::string_view fallback) {
    if (!error) return std::nullopt;
    try {
        // Handlers are tried from the top, so std::exception must stay below the specific types:
        // placed first, it would catch std::bad_alloc too.
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return std::nullopt;
    } catch (const VexaError& vexaError) {
        return vexaError.errorDescription();
    } catch (const ffmpeg::MediaError& mediaError) {
        // FFmpeg's numbers mean nothing to a person; its own words for them do.
        std::string text = mediaError.what();
        // A code of 0 leaves nothing for FFmpeg to explain, so an empty text then gives the bare
        // fallback; another code gives "failed: " and FFmpeg's words when the fallback is
        // "failed".
        if (!text.empty() || mediaError.ffmpegCode() == 0) return orFallback(text, fallback);
        return std::string(fallback) + ": " + ffmpeg::errorText(mediaError.ffmpegCode());
    } catch (const std::bad_alloc&) {
        return std::string("out of memory");
    } catch (const std::exception& other) {
        return orFallback(other.what(), fallback);
    } catch (...) {
        return std::string(fallback);
    }
}

bool isCancellation(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace vexa
