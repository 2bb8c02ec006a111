#include "Render/BlankVideo.h"

#include "Core/CompositionTime.h"
#include "Core/VexaError.h"
#include "platform/format/CacheFolder.h"
#include "platform/image/Image.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/Writer.h"

#include <algorithm>
#include <exception>

namespace vexa {

namespace {

constexpr int width = 160;
constexpr int height = 90;
constexpr int frameCount = 60;
constexpr media::MediaTime frameDuration{1, 30};
// The movie is written at about a megabyte.
constexpr uintmax_t maxFileBytes = 16 << 20;

} // namespace

BlankVideo::BlankVideo(std::filesystem::path folder) : path_(std::move(folder) / fileName) {}

BlankVideo& BlankVideo::shared() {
    // Never destroyed: builds on the pool may still use it while static destructors run.
    static auto* blank = new BlankVideo(format::cacheFolder());
    return *blank;
}

BlankVideo::Source BlankVideo::source() {
    std::promise<Source> promise;
    std::shared_future<Source> task;
    bool loadsHere = false;
    {
        const std::lock_guard guard(lock_);
        if (!loading_) {
            loading_ = promise.get_future().share();
            loadsHere = true;
        }
        task = *loading_;
    }
    if (loadsHere) {
        try {
            promise.set_value(load());
        } catch (...) {
            {
                const std::lock_guard guard(lock_);
                loading_.reset();
            }
            promise.set_exception(std::current_exception());
        }
    }
    return task.get();
}

void BlankVideo::insert(double duration, media::CompositionTrack& track, double at) {
    if (!(duration > 1e-6)) return;
    const Source filler = source();
    for (double done = 0; done < duration - 1e-6;) {
        const double piece = std::min(duration - done, filler.duration);
        track.insertTimeRange({media::MediaTime::zero(), compositionTime(piece)}, path_, filler.track.trackID,
                              compositionTime(at + done));
        done += piece;
    }
}

BlankVideo::Source BlankVideo::load() const {
    try {
        return open();
    } catch (const std::exception&) {
        // Missing or damaged: write it anew and open that.
    }
    write();
    return open();
}

BlankVideo::Source BlankVideo::open() const {
    const auto asset = media::Asset::open(path_);
    const auto tracks = asset->tracks(media::MediaType::video);
    if (tracks.empty()) throw VexaError::exportFailed("blank video has no track");
    const double duration = tracks.front().timeRange.duration.seconds();
    if (!(duration > 0.5)) throw VexaError::exportFailed("blank video is too short");
    // A movie cut short keeps its index but not its last frames, and one grown
    // past what was written is not ours: either is written anew.
    if (std::filesystem::file_size(path_) > maxFileBytes)
        throw VexaError::exportFailed("blank video is too large");
    const auto last = media::MediaTime::fromFrames(frameCount - 1, frameDuration);
    media::FrameGrabber(path_, {.accuracy = media::SeekAccuracy::exact}).imageAt(last);
    return {asset, tracks.front(), duration};
}

void BlankVideo::write() const {
    // The writer works under a temporary name and renames over the shared one only
    // when the movie is complete, so the shared name never holds a partial movie.
    try {
        format::makePrivateFolder(path_.parent_path());
        media::VideoEncoding encoding;
        encoding.width = width;
        encoding.height = height;
        encoding.frameDuration = frameDuration;
        encoding.bitrate = 100'000;
        media::Writer writer(path_, encoding, std::nullopt);
        const image::Image black(width, height);
        for (int frame = 0; frame < frameCount; ++frame)
            writer.appendVideo(black, media::MediaTime::fromFrames(frame, frameDuration));
        writer.finish();
    } catch (const VexaError&) {
        throw;
    } catch (const std::exception& error) {
        throw VexaError::exportFailed(std::string("blank video: ") + error.what());
    }
}

} // namespace vexa
