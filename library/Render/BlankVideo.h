#pragma once

#include "platform/media/Asset.h"
#include "platform/media/Composition.h"

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace vexa {

// A tiny black movie that gives composition tracks media under photos and gaps,
// where the compositor draws something else. Written once into a folder
// (160 × 90 H.264, 2 s), made private to the user when missing, and reused by
// every later build and run.
class BlankVideo {
  public:
    struct Source {
        std::shared_ptr<const media::Asset> asset;
        media::AssetTrack track;
        double duration = 0; // seconds of the video track
    };

    static constexpr const char* fileName = "VexaKit-blank-v1.mov";

    explicit BlankVideo(std::filesystem::path folder);
    // The one filler of the process, in the application's cache folder (not
    // a fixed name in the shared temporary folder, where another user could
    // put a file of their own).
    static BlankVideo& shared();

    const std::filesystem::path& path() const { return path_; }

    // The loaded filler. Callers at the same time share one load; a failed load
    // is forgotten, so the next call tries again. A missing or damaged file is
    // written anew. Throws VexaError::exportFailed.
    Source source();
    // Covers [at, at + duration) of the track with the filler, in pieces of at
    // most the filler's length.
    void insert(double duration, media::CompositionTrack& track, double at);

  private:
    Source load() const;
    Source open() const;
    void write() const;

    std::filesystem::path path_;
    std::mutex lock_;
    std::optional<std::shared_future<Source>> loading_;
};

} // namespace vexa
