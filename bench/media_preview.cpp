// Preview figures: real-time playback of a 1080p60 composition through a pass-through
// compositor (frames presented and dropped), and the latency of a paused redraw at
// 1280 × 720 through a compositor that scales the source and lays a panel over it.

#include "platform/image/Compositing.h"
#include "platform/image/Scaling.h"
#include "platform/media/Compositor.h"
#include "platform/media/FrameSource.h"
#include "platform/media/Player.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace vexa;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Hands on the source frame itself without drawing or copying, so playback figures carry almost no
// compositor cost. The instruction must name at least one track, since front() needs a non-empty
// list; itemFor always gives it track 1.
struct PassThrough final : media::Compositor {
    std::shared_ptr<const image::Image> render(const media::CompositionRequest& request) override {
        return request.sourceFrame(request.instruction->requiredSourceTrackIDs().front());
    }
};

// What a preview compositor does per frame at its cheapest useful: scale the source
// into the render size and lay a translucent panel over it.
struct ScaleAndPanel final : media::Compositor {
    // Made once with the compositor, so a frame pays for blending the panel but not for creating
    // it.
    image::Image panel = image::solidImage(400, 200, {0, 0, 0, 0.5});
    std::shared_ptr<const image::Image> render(const media::CompositionRequest& request) override {
        const auto source = request.sourceFrame(request.instruction->requiredSourceTrackIDs().front());
        // A new image for each request, so a frame already handed out is not drawn over by the
        // next one.
        auto frame = std::make_shared<image::Image>(request.renderSize.width, request.renderSize.height);
        // Without a source frame the scaling is skipped and the panel is still drawn, so the
        // caller always gets an image of the render size.
        if (source)
            image::scale(image::view(*source), image::mutableView(*frame), image::ScaleFilter::bilinear);
        image::sourceOver(image::mutableView(*frame), image::view(panel), 40, 40);
        return frame;
    }
};

// Counts frames instead of showing them. The mutex guards the count because frames may be
// presented on a different thread from the one that waits here.
struct CountingSink final : media::FrameSink {
    std::mutex mutex;
    std::condition_variable changed;
    int64_t count = 0;
    void present(std::shared_ptr<const image::Image>, media::MediaTime) override {
        std::lock_guard lock(mutex);
        ++count;
        changed.notify_all();
    }
    int64_t current() {
        std::lock_guard lock(mutex);
        return count;
    }
    // Returns once the count passes `seen`, or after 2 s without telling which. Read `seen` from
    // current() before asking for the frame: a frame that has already arrived then satisfies the
    // condition at once, and a wake-up without a new frame does not.
    void waitBeyond(int64_t seen) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 2s, [&] { return count > seen; });
    }
};

// Wraps a whole movie in a player item: one video track and one instruction spanning the same
// range, so every moment has a source. With a frame of 1/60 s and 300 frames that range is 5 s.
std::shared_ptr<media::PlayerItem> itemFor(const std::filesystem::path& file, media::MediaTime frame,
                                           int frames, media::RenderSize size,
                                           media::CompositorFactory factory) {
    const media::TimeRange all{media::MediaTime::zero(), frame * frames};
    auto composition = std::make_shared<media::Composition>();
    composition->addTrack(media::MediaType::video).insertTimeRange(all, file, 1, media::MediaTime::zero());
    auto item = std::make_shared<media::PlayerItem>();
    item->composition = composition;
    item->videoComposition = std::make_shared<media::VideoComposition>(
        size, frame,
        std::vector<std::shared_ptr<const media::VideoInstruction>>{
            std::make_shared<media::VideoInstruction>(all, std::vector<int32_t>{1})},
        std::move(factory));
    return item;
}

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main() {
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    test::TemporaryFolder folder;
    const media::MediaTime frame(1, 60);
    const int frames = 300;
    test::TestMovie movie;
    movie.width = 1920;
    movie.height = 1080;
    movie.frameDuration = frame;
    movie.frameCount = frames;
    movie.keyframeInterval = 120;
    movie.detailed = true;
    const auto encodeStart = Clock::now();
    test::writeTestMovie(folder / "ride.mp4", movie);
    std::printf("made a %d-frame 1080p60 H.264 movie in %.0f ms\n", frames,
                milliseconds(Clock::now() - encodeStart));

    // How fast the render thread can fetch frames, for reading the playback figures.
    {
        auto item = itemFor(folder / "ride.mp4", frame, frames, {1920, 1080},
                            [] { return std::make_unique<PassThrough>(); });
        // Reads from the composition directly, so the item's compositor takes no part in this
        // figure. Asking for frames in presentation order lets the decoder run straight on instead
        // of seeking.
        media::FrameSource source(item->composition);
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i)
            source.frame(1, frame * i);
        const double elapsed = milliseconds(Clock::now() - start);
        std::printf("sequential 1080p source frames (decode + BGRA): %.1f frames/s\n",
                    frames / elapsed * 1000);
    }

    // Playback in real time.
    {
        // Declared before the player so that it is destroyed after it, as the player is given the
        // sink to present to.
        CountingSink sink;
        media::Player player(sink);
        player.replaceCurrentItem(itemFor(folder / "ride.mp4", frame, frames, {1920, 1080},
                                          [] { return std::make_unique<PassThrough>(); }));
        // Waits for the new item's opening frame, so loading is not timed as playback and that
        // frame is not counted among those presented.
        sink.waitBeyond(0);
        std::mutex mutex;
        std::condition_variable ended;
        bool atEnd = false;
        // The flag is set under the lock and tested by the wait below, so an end reached before
        // the wait begins is not missed.
        player.setEndHandler([&] {
            std::lock_guard lock(mutex);
            atEnd = true;
            ended.notify_all();
        });
        const int64_t before = sink.current();
        const auto start = Clock::now();
        player.play();
        {
            std::unique_lock lock(mutex);
            // The limit is far beyond the 5 s of movie; it keeps a stalled player from hanging the
            // benchmark.
            ended.wait_for(lock, 60s, [&] { return atEnd; });
        }
        const double elapsed = milliseconds(Clock::now() - start);
        const auto stats = player.statistics();
        std::printf("playback 1080p60, %d frames (%.2f s): presented %lld, dropped %lld, wall %.0f ms (%s)\n",
                    frames, frames * frame.seconds(), static_cast<long long>(sink.current() - before),
                    static_cast<long long>(stats.framesDropped), elapsed,
                    stats.framesDropped == 0 ? "no drops: PASS" : "drops: FAIL");
    }

    // Paused redraws at 1280 × 720, 30 a second.
    {
        CountingSink sink;
        media::Player player(sink);
        player.replaceCurrentItem(itemFor(folder / "ride.mp4", frame, frames, {1280, 720},
                                          [] { return std::make_unique<ScaleAndPanel>(); }));
        // Atomic because the completion handler may run on another thread while this one polls.
        std::atomic<bool> sought{false};
        // At 60 frames a second 2 s is frame 120, well inside the movie. Redraws start only after
        // the seek completes, so its own frame work stays out of the figures.
        player.seek(media::MediaTime(2, 1), [&](bool) { sought = true; });
        while (!sought)
            std::this_thread::sleep_for(1ms);
        // Taken after the seek, so the difference printed at the end covers the redraws alone;
        // zero means they reused a frame that was already decoded.
        const int64_t decodedBefore = player.statistics().framesDecoded;
        std::vector<double> latencies;
        for (int i = 0; i < 90; ++i) {
            // Must come before the redraw request. Read afterwards, it could already include the
            // new frame, and the wait would then run to its 2 s limit.
            const int64_t seen = sink.current();
            const auto start = Clock::now();
            player.redrawCurrentFrame();
            sink.waitBeyond(seen);
            latencies.push_back(milliseconds(Clock::now() - start));
            // Paced from the start of the redraw, not its end, so its latency does not stretch the
            // interval. A redraw longer than 33 ms is followed by the next at once.
            std::this_thread::sleep_until(start + 33ms);
        }
        // Sorting lets the percentiles be read by index: of 90 samples, the median is at 45, the
        // 95th percentile at 90 * 95 / 100 = 85, and the maximum is last. The 15 ms limit is
        // tested on the 95th percentile, so up to four slower outliers do not fail it.
        std::sort(latencies.begin(), latencies.end());
        double sum = 0;
        for (double l : latencies)
            sum += l;
        std::printf(
            "paused redraw 1280x720 (scale 1080p->720p + panel), %zu redraws: mean %.2f ms, median %.2f ms, "
            "p95 %.2f ms, max %.2f ms, frames decoded meanwhile %lld (%s)\n",
            latencies.size(), sum / latencies.size(), latencies[latencies.size() / 2],
            latencies[latencies.size() * 95 / 100], latencies.back(),
            static_cast<long long>(player.statistics().framesDecoded - decodedBefore),
            latencies[latencies.size() * 95 / 100] < 15 ? "under 15 ms: PASS" : "FAIL");
    }
    return 0;
}
