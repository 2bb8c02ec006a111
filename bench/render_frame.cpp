// Frames of the overlay compositor at their targets: one 1080p frame with a
// crop, every colour stage on and a full-frame overlay; a paused redraw at
// preview size after an adjustment changed; a two-lane transition frame at
// its costliest point (whip and zoom). Figures are the median wall time of
// repeated frames on this machine's cores, and the mean CPU time they took
// over all threads (what a busy machine or an encoder beside it pays).
//
// Usage: bench_render_frame [repeats=40]
#include "Render/OverlayCompositor.h"
#include "Render/OverlayInstruction.h"
#include "platform/image/Compositing.h"
#include "platform/image/RowBands.h"
#include "support/RenderLoad.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

using namespace vexa;

namespace {

std::shared_ptr<const image::Image> cameraFrame(int seed) {
    auto frame = std::make_shared<image::Image>(1920, 1080);
    for (int y = 0; y < frame->height(); ++y)
        for (int x = 0; x < frame->width(); ++x) {
            uint8_t* p = frame->row(y) + x * 4;
            p[0] = static_cast<uint8_t>(x * 7 + y + seed * 50);
            p[1] = static_cast<uint8_t>((x ^ y) + seed * 20);
            p[2] = static_cast<uint8_t>(y * 3 + seed * 90);
            p[3] = 255;
        }
    return frame;
}

using test::FullFrameOverlay;

struct FrameTime {
    double wall = 0; // median, milliseconds
    double cpu = 0;  // mean over all threads, milliseconds
};

// Times of `work` over `repeats` runs, after two to warm up.
FrameTime frameTime(int repeats, const std::function<void(int)>& work) {
    work(-2);
    work(-1);
    std::vector<double> times;
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work(i);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const double cpu = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / repeats;
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], cpu};
}

bool report(const char* what, FrameTime time, double target) {
    const bool met = time.wall < target;
    std::printf("%-52s %7.2f ms  CPU %6.1f ms  (target < %.0f ms) %s\n", what, time.wall, time.cpu, target,
                met ? "" : "  MISSED");
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    std::printf("%u hardware threads, %d working on one frame\n", std::thread::hardware_concurrency(),
                image::rowBandConcurrency());
    const auto a = cameraFrame(1), b = cameraFrame(2);
    bool met = true;

    // One 1080p frame: a framing zoom, every colour stage, a full-frame overlay.
    {
        OverlayCompositor compositor;
        auto plan = std::make_shared<RenderPlan>();
        plan->renderSize = {1920, 1080};
        plan->lanes = {test::planLane({0, 0, plan->renderSize.width, plan->renderSize.height}, 1,
                                      {0.2, -0.1, 1.12}, test::everyColourStage(0.3))};
        plan->overlays = {RenderPlan::TimedOverlay::always(std::make_shared<FullFrameOverlay>(1920, 1080))};
        // Two source frames in turn, as in playback: a lane keeps its scaled
        // picture for a frame that comes again.
        const media::CompositionRequest r[] = {test::compositorRequest(plan, 1, {{1, a}}),
                                               test::compositorRequest(plan, 1, {{1, b}})};
        met &= report("1080p frame, crop + all colour stages + overlay:",
                      frameTime(repeats, [&](int i) { compositor.render(r[(i + 2) % 2]); }), 8);
    }
    // A paused preview redrawn after a slider moved: the same source frame, a new value each time.
    {
        OverlayCompositor compositor;
        auto plan = std::make_shared<RenderPlan>();
        plan->renderSize = {1280, 720};
        plan->lanes = {test::planLane({0, 0, plan->renderSize.width, plan->renderSize.height}, 1,
                                      {0, 0, 1.12}, test::everyColourStage(0.3))};
        plan->overlays = {RenderPlan::TimedOverlay::always(std::make_shared<FullFrameOverlay>(1280, 720))};
        auto r = test::compositorRequest(plan, 1, {{1, a}});
        r.preview = true;
        met &= report("paused redraw at 1280x720, adjustment changed:",
                      frameTime(repeats,
                                [&](int i) {
                                    plan->lanes[0].adjust->setValue(test::everyColourStage(0.01 * (i % 50)));
                                    compositor.render(r);
                                }),
                      15);
    }
    // Two lanes halfway through a transition, where the blur is strongest.
    for (const auto kind : {TransitionKind::whip, TransitionKind::zoom}) {
        OverlayCompositor compositor;
        auto plan = std::make_shared<RenderPlan>();
        plan->renderSize = {1920, 1080};
        plan->lanes = {test::planLane({0, 0, plan->renderSize.width, plan->renderSize.height}, 1,
                                      Framing::centered(), {}),
                       test::planLane({0, 0, plan->renderSize.width, plan->renderSize.height}, 2,
                                      Framing::centered(), {})};
        plan->lanes[1].transition = RenderPlan::LaneTransition{kind, {0, 1}};
        const auto r = test::compositorRequest(plan, 0.5, {{1, a}, {2, b}});
        const std::string what = "1080p two-lane transition frame, " + std::string(rawValue(kind)) + ":";
        met &= report(what.c_str(), frameTime(repeats, [&](int) { compositor.render(r); }), 10);
    }
    return met ? 0 : 1;
}
