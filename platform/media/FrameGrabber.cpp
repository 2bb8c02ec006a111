#include "platform/media/FrameGrabber.h"

#include "platform/concurrency/TaskGroup.h"
#include "platform/media/MediaError.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <libyuv/planar_functions.h>
#include <libyuv/rotate_argb.h>
#include <numeric>

namespace vexa::media {

namespace {

struct Orientation {
    int quarterTurns = 0;  // clockwise, applied first
    bool mirrored = false; // then a left-right mirror
};

// The display matrix rounded to one of the eight axis-aligned orientations;
// anything else (skews, odd angles) shows the picture as stored.
Orientation orientationOf(const AffineTransform& t) {
    int a = static_cast<int>(std::lround(t.a)), b = static_cast<int>(std::lround(t.b));
    int c = static_cast<int>(std::lround(t.c)), d = static_cast<int>(std::lround(t.d));
    Orientation result;
    if (a * d - b * c < 0) {
        // Undo the final mirror (x' → −x') to leave a pure rotation.
        result.mirrored = true;
        a = -a;
        c = -c;
    }
    if (a == 0 && b == 1 && c == -1 && d == 0)
        result.quarterTurns = 1;
    else if (a == -1 && b == 0 && c == 0 && d == -1)
        result.quarterTurns = 2;
    else if (a == 0 && b == -1 && c == 1 && d == 0)
        result.quarterTurns = 3;
    else if (!(a == 1 && b == 0 && c == 0 && d == 1))
        return {};
    return result;
}

} // namespace

FrameGrabber::FrameGrabber(const std::filesystem::path& file) : FrameGrabber(file, Options{}) {}

FrameGrabber::FrameGrabber(const std::filesystem::path& file, Options options)
    : options_(options),
      // Key-frame grabs decode one picture: frame threads would only add latency.
      decoder_(file, 0,
               {.threadCount = options.accuracy == SeekAccuracy::keyFrame ? 1 : 0,
                .maxPixelSide = options.maxPixelSide,
                .preview = options.maxPixelSide > 0,
                .keyFramesOnly = options.accuracy == SeekAccuracy::keyFrame}) {
    const Orientation orientation = orientationOf(decoder_.track().preferredTransform);
    quarterTurns_ = orientation.quarterTurns;
    mirrored_ = orientation.mirrored;
}

int FrameGrabber::width() const {
    return quarterTurns_ % 2 ? decoder_.outputHeight() : decoder_.outputWidth();
}
int FrameGrabber::height() const {
    return quarterTurns_ % 2 ? decoder_.outputWidth() : decoder_.outputHeight();
}

FrameGrabber::Grab FrameGrabber::imageAt(MediaTime time) {
    auto frame = decoder_.frameAt(time, options_.accuracy);
    if (!frame) {
        // Past the end: the last picture, the one a player shows there.
        const TimeRange range = decoder_.track().timeRange;
        const MediaTime step = decoder_.track().nominalFrameDuration.value > 0
                                   ? decoder_.track().nominalFrameDuration
                                   : MediaTime(1, 30);
        frame = decoder_.frameAt(max(range.start, range.endExclusive() - step), options_.accuracy);
    }
    if (!frame) throw ffmpeg::mediaError("No picture at " + time.description() + " s", decoder_.file());

    const image::Image& stored = *frame->image;
    Grab grab{image::Image(width(), height()), frame->presentationTime};
    static constexpr libyuv::RotationMode modes[] = {libyuv::kRotate0, libyuv::kRotate90, libyuv::kRotate180,
                                                     libyuv::kRotate270};
    // Mirroring cannot run in place, so a mirrored picture is turned into a scratch image first.
    image::Image turned = mirrored_ ? image::Image(width(), height()) : image::Image();
    image::Image& target = mirrored_ ? turned : grab.image;
    libyuv::ARGBRotate(stored.data(), static_cast<int>(stored.stride()), target.data(),
                       static_cast<int>(target.stride()), stored.width(), stored.height(),
                       modes[quarterTurns_]);
    if (mirrored_)
        libyuv::ARGBMirror(turned.data(), static_cast<int>(turned.stride()), grab.image.data(),
                           static_cast<int>(grab.image.stride()), turned.width(), turned.height());
    return grab;
}

std::optional<std::vector<FrameGrabber::Grab>>
FrameGrabber::imagesAt(const std::filesystem::path& file, const std::vector<MediaTime>& times,
                       Options options, int threads, std::stop_token stop,
                       const std::function<void(double)>& progress) {
    if (times.empty()) return std::vector<Grab>{};
    // Each worker takes a run of neighbouring times, so its decoder only moves forward.
    std::vector<size_t> order(times.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return times[a] < times[b]; });
    const size_t available = threads > 0
                                 ? static_cast<size_t>(threads)
                                 : static_cast<size_t>(concurrency::WorkerPool::shared().threadCount()) + 1;
    const size_t workers = std::min(available, times.size());

    std::vector<std::optional<Grab>> grabs(times.size());
    std::atomic<size_t> done{0};
    // A failing worker cancels the group, which stops the others.
    concurrency::TaskGroup group(stop);
    const std::stop_token cancelled = group.stopToken();
    for (size_t worker = 0; worker < workers; ++worker)
        group.run([&, worker] {
            FrameGrabber grabber(file, options);
            const size_t begin = times.size() * worker / workers, end = times.size() * (worker + 1) / workers;
            for (size_t i = begin; i < end && !cancelled.stop_requested(); ++i) {
                grabs[order[i]] = grabber.imageAt(times[order[i]]);
                const size_t finished = ++done;
                if (progress) progress(static_cast<double>(finished) / static_cast<double>(times.size()));
            }
        });
    group.wait();
    if (stop.stop_requested()) return std::nullopt;
    std::vector<Grab> result;
    result.reserve(grabs.size());
    for (auto& grab : grabs)
        result.push_back(std::move(*grab));
    return result;
}

} // namespace vexa::media
