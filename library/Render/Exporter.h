#pragma once

#include "Render/BuiltComposition.h"
#include "Render/ExportPreset.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace vexa {

// Writes finished movies: every frame drawn by the composition's compositor,
// encoded as the preset's codec (H.264 High or HEVC) at its bitrate, key
// frames at most two seconds apart, B-frames, BT.709 tags, the index at the
// front, and the mixed sound as AAC at 48 kHz stereo when the composition has
// sound.
class Exporter {
  public:
    Exporter() = delete;

    using Progress = std::function<void(double)>;

    // Writes `built` to `url`. The movie goes to a hidden sibling first and
    // replaces `url` only once complete, so a failed or cancelled export
    // leaves an earlier file there as it was and no partial file behind.
    // `progress` gets fractions 0...1 as frames are written, on the exporting
    // thread, and exactly 1 at the end. Throws media::ExportCancelled when
    // `stop` is triggered, VexaError::exportFailed otherwise.
    static void exportMovie(const BuiltComposition& built, const ExportPreset& preset,
                            const std::filesystem::path& url, std::stop_token stop = {},
                            const Progress& progress = {});

    // Most frames between key frames: two seconds' worth, rounded half away
    // from zero (29.97 fps gives 60, 23.976 gives 48).
    static int keyFrameInterval(double frameRate);

    // The text a failure message shows for an error: its description and, for
    // an FFmpeg failure, "(FFmpeg <code>)"; none without an error.
    static std::optional<std::string> describe(std::exception_ptr error);
};

} // namespace vexa
