#pragma once

#include "platform/media/AudioMix.h"
#include "platform/media/Composition.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoComposition.h"
#include "platform/media/Writer.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>

namespace vexa::media {

// Thrown by an export whose stop token was triggered; nothing is left at the destination.
class ExportCancelled : public std::runtime_error {
  public:
    ExportCancelled() : std::runtime_error("export cancelled") {}
};

// The part of an export that failed: opening the sources and the compositor,
// decoding and drawing frames or mixing sound, opening the movie file and its
// encoders, or converting, encoding and writing.
enum class ExportStage { startingReader, reading, startingWriter, writing };

// A failed export: the stage that failed and what it threw. Its message, code
// and log are the cause's, when the cause has them.
class ExportFailure : public MediaError {
  public:
    ExportFailure(ExportStage stage, std::exception_ptr cause);

    ExportStage stage() const { return stage_; }
    std::exception_ptr cause() const { return cause_; }

  private:
    ExportStage stage_;
    std::exception_ptr cause_;
};

// Renders a composition into a movie. Stages run side by side so the encoder
// never waits on the rest: source frames are decoded ahead on one thread, the
// composition's compositor draws each frame on its own thread, a third converts
// it for the encoder, the sound is mixed on a fourth, and the calling thread
// feeds the writer, interleaving sound with pictures. Small queues between
// stages hold memory flat.
class ExportSession {
  public:
    struct Settings {
        std::shared_ptr<const Composition> composition = {};
        std::shared_ptr<const VideoComposition> videoComposition = {};
        std::shared_ptr<const AudioMix> audioMix = {}; // may be null: every track at volume 1
        // Length of the movie; the composition's duration when absent.
        std::optional<MediaTime> duration = {};
        // Codec, bitrate, preset and threads; size and frame duration come from the video composition.
        VideoEncoding video = {};
        // None, or a composition without sound tracks: a movie without sound.
        std::optional<AudioEncoding> audio = AudioEncoding{};
    };
    using Progress = std::function<void(double)>;

    // Throws std::invalid_argument without a composition or video composition.
    explicit ExportSession(Settings settings);

    // Writes the movie to `destination` (replacing a file there only once the
    // movie is complete). `progress` is called on the calling thread after each
    // frame is handed to the encoder, with frames done / frames in all scaled to
    // 0...0.98, and with exactly 1 only once the file is in place.
    // Throws ExportCancelled when `stop` is triggered; ExportFailure when a
    // source cannot be read, a frame cannot be drawn (naming its time) or the
    // movie cannot be written, the first failure of any stage. A failed or
    // cancelled export leaves no file behind.
    void run(const std::filesystem::path& destination, std::stop_token stop = {},
             const Progress& progress = {});

    // Output frames the movie will have.
    int64_t frameCount() const;

  private:
    Settings settings_;
    MediaTime duration_;
};

} // namespace vexa::media
