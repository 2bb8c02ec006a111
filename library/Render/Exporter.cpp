#include "Render/Exporter.h"

#include "Core/ErrorText.h"
#include "Core/VexaError.h"
#include "platform/media/ExportSession.h"
#include "platform/media/MediaError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa {
namespace {

// A whole number of pixels from a size the builder gave; none when it is not
// a finite size a movie can have.
std::optional<int> wholePixels(double size) {
    if (!std::isfinite(size) || size < 1 || size > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(size); // the fraction dropped
}

media::VideoEncoding videoEncoding(const BuiltComposition& built, const ExportPreset& preset) {
    const auto width = wholePixels(built.renderSize.width);
    const auto height = wholePixels(built.renderSize.height);
    const auto frames = built.videoComposition->renderSize();
    // A render size or frame rate no builder makes is refused before any whole number is taken from it.
    const bool usable = width && height && *width == frames.width && *height == frames.height &&
                        std::isfinite(built.frameRate) && built.frameRate > 0 && built.frameRate <= 10'000;
    if (!usable) throw VexaError::exportFailed("writer rejected video settings");
    media::VideoEncoding encoding;
    encoding.codec = preset.codec;
    encoding.width = *width;
    encoding.height = *height;
    encoding.bitrate = preset.videoBitrate;
    encoding.keyFrameInterval = Exporter::keyFrameInterval(built.frameRate);
    return encoding;
}

// A stage's own words for a failure whose error has no text.
std::string_view fallbackText(media::ExportStage stage) {
    switch (stage) {
    case media::ExportStage::startingReader:
        return "reader failed to start";
    case media::ExportStage::reading:
        return "read failed";
    case media::ExportStage::startingWriter:
        return "writer failed to start";
    case media::ExportStage::writing:
        return "write failed";
    }
    return "export failed";
}

// The library's own error as it is; any other as exportFailed with its text, or `fallback`.
VexaError reported(std::exception_ptr error, std::string_view fallback) {
    if (!error) return VexaError::exportFailed(std::string(fallback));
    try {
        std::rethrow_exception(error);
    } catch (const VexaError& vexaError) {
        return vexaError;
    } catch (...) {
        // describe gives nothing for a cancellation no stop asked for: a stage's own failure, then.
        return VexaError::exportFailed(
            describe(std::current_exception(), fallback).value_or(std::string(fallback)));
    }
}

} // namespace

VexaError Exporter::failure(std::exception_ptr error) {
    if (!error) return reported(error, "export failed");
    try {
        std::rethrow_exception(error);
    } catch (const media::ExportFailure& failed) {
        return reported(failed.cause(), fallbackText(failed.stage()));
    } catch (...) {
        return reported(error, "export failed");
    }
}

int Exporter::keyFrameInterval(double frameRate) {
    return static_cast<int>(std::llround(frameRate * 2));
}

void Exporter::exportMovie(const BuiltComposition& built, const ExportPreset& preset,
                           const std::filesystem::path& url, std::stop_token stop, const Progress& progress) {
    if (!built.composition || !built.videoComposition)
        throw VexaError::exportFailed("reader rejected video output");
    const auto duration = media::MediaTime::fromSeconds(std::max(built.duration, 0.0), 90000);
    if (!duration) throw VexaError::exportFailed("reader rejected video output");
    // Every frame draws the same route map: the picture or, past the limit, the plain panel.
    built.settleMaps(MapFetch::limit, stop);
    throwIfStopped(stop);
    try {
        media::ExportSession session({.composition = built.composition,
                                      .videoComposition = built.videoComposition,
                                      .audioMix = built.audioMix,
                                      .duration = *duration,
                                      .video = videoEncoding(built, preset),
                                      .audio = media::AudioEncoding{preset.audioBitrate}});
        session.run(url, stop, progress);
    } catch (const media::ExportCancelled&) {
        throw Cancelled();
    } catch (const VexaError&) {
        throw;
    } catch (...) {
        // A stage that gave up because of the stop is no failure.
        if (stop.stop_requested()) throw Cancelled();
        throw failure(std::current_exception());
    }
}

} // namespace vexa
