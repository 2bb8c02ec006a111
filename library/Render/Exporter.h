#pragma once

#include "Core/Job.h"
#include "Core/VexaError.h"
#include "Render/BuiltComposition.h"
#include "Render/ExportPreset.h"
#include "platform/media/ExportSession.h"

#include <filesystem>
#include <stop_token>

namespace vexa {

// Writes finished movies: every frame drawn by the composition's compositor,
// encoded as the preset's codec (H.264 High or HEVC) at its bitrate, key
// frames at most two seconds apart, B-frames, BT.709 tags, the index at the
// front, and the mixed sound as AAC at 48 kHz stereo when the composition has
// sound.
class Exporter {
  public:
    Exporter() = delete;

    // Writes `built` to `url`, as a job (Core/Job.h). The movie goes to a
    // hidden sibling first and replaces `url` only once complete, so a failed
    // or cancelled export leaves an earlier file there as it was and no partial
    // file behind. Map pictures still on their way are waited for first, up to
    // MapFetch::limit. `progress` follows the frames written, on the exporting
    // thread, and reaches 1 only once the movie is in place. Throws Cancelled
    // when `stop` is requested; every failure is VexaError::exportFailed, as
    // `failure` words it.
    static void exportMovie(const BuiltComposition& built, const ExportPreset& preset,
                            const std::filesystem::path& url, std::stop_token stop = {},
                            const Progress& progress = {});

    // The error an export reports for `error`: the library's own error as it
    // is; otherwise VexaError::exportFailed with the error's text (describe,
    // Core/ErrorText.h) or, where it has none, the words of the stage that
    // failed (media::ExportFailure): "reader failed to start", "read failed",
    // "writer failed to start" or "write failed"; "export failed" outside
    // any stage.
    static VexaError failure(std::exception_ptr error);

    // Most frames between key frames: two seconds' worth, rounded half away
    // from zero (29.97 fps gives 60, 23.976 gives 48).
    static int keyFrameInterval(double frameRate);
};

} // namespace vexa
