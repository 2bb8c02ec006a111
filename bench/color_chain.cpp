// The colour chain at 1080p: each stage alone and all of them together, as a
// lane's adjustments make them. Figures are CPU time per frame over every
// thread of the process (the row bands run on the worker pool) and wall time.
// Target: all ten stages within 8 ms of CPU a frame. Turning rows into float,
// the chain's largest share, and the tone curve read by eighths are also
// timed alone on rows held in cache.
// Each frame runs from the source into a separate picture, as a renderer
// that scales into a scratch image does; the figures stay comparable with
// the earlier in-place runs, whose copy of the source was not timed either
// (but whose straightening copied the frame aside inside the timing).
#include "bench/support/CameraFrame.h"
#include "platform/image/ColorChain.h"
#include "platform/image/ColorCurves.h"
#include "platform/image/Image.h"
#include "platform/image/Straightening.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <string>
#include <vector>

using namespace vexa::image;

namespace {

constexpr int width = 1920, height = 1080;

using vexa::bench::cameraFrame;

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The stages with the values the renderer gives a 1080p lane with every
// adjustment set.
ColorChain withStage(int stage) {
    const bool all = stage < 0;
    ColorChain chain;
    if (all || stage == 0) chain.straighten = ColorChain::Straighten{2, 1.08};
    if (all || stage == 1)
        chain.linearLight = ColorChain::LinearLight{0.4, ColorChain::WhitePoint{5600, 6}, {}};
    if (all || stage == 2) chain.highlightShadow = ColorChain::HighlightShadow{0.7, 0.3, 10.8};
    if (all || stage == 3)
        chain.toneCurve = ColorChain::ToneCurve{{{0, 0}, {0.25, 0.25}, {0.5, 0.515}, {0.75, 0.8}, {1, 1}}};
    if (all || stage == 4)
        chain.colorMatrix =
            ColorChain::ColorMatrix{{{{1.03, 0, 0}, {0, 1.03, 0}, {0, 0, 1.03}}}, {-0.03, -0.03, -0.03}};
    if (all || stage == 5) chain.unsharpMask = ColorChain::UnsharpMask{27, 0.27};
    if (all || stage == 6) chain.colorControls = ColorChain::ColorControls{1.15, 1.2, 0};
    if (all || stage == 7) chain.vibrance = ColorChain::Vibrance{0.3};
    if (all || stage == 8) chain.sharpenLuminance = ColorChain::SharpenLuminance{0.6, 1.5};
    if (all || stage == 9) chain.vignette = ColorChain::Vignette{{width / 2.0, height / 2.0}, 925, 0.3, 0.6};
    return chain;
}

void colorChain(benchmark::State& state) {
    const Image source = cameraFrame();
    Image picture = source;
    const ColorChain chain = withStage(static_cast<int>(state.range(0)));
    ColorChainBuffers buffers;
    double cpu = 0;
    for (auto _ : state) {
        const double before = processSeconds();
        applyColorChain(view(source), mutableView(picture), chain, buffers);
        cpu += processSeconds() - before;
        benchmark::DoNotOptimize(picture.data());
    }
    const double cpuPerFrame = 1e3 * cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_frame"] = cpuPerFrame;
    if (state.range(0) == -1)
        state.SetLabel(cpuPerFrame <= 8 ? "target 8 ms CPU" : "target 8 ms CPU  MISSED");
}

// The blur of a luma grid as the 1080p chain makes it (half size, ring
// included): highlight/shadow's and the unsharp mask's.
void gridBlur(benchmark::State& state) {
    constexpr int gridWidth = width / 2 + 2, gridHeight = height / 2 + 2;
    std::vector<float> grid(static_cast<size_t>(gridWidth) * gridHeight), scratch;
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f;
    const double sigma = static_cast<double>(state.range(0)) / 10;
    double cpu = 0;
    for (auto _ : state) {
        const double before = processSeconds();
        gaussianBlur(grid.data(), gridWidth, gridHeight, sigma, scratch);
        cpu += processSeconds() - before;
        benchmark::DoNotOptimize(grid.data());
    }
    state.counters["cpu_ms_per_frame"] = 1e3 * cpu / static_cast<double>(state.iterations());
}

// Turning rows into float as the chain's first stage does: the middle rows
// of the frame, whose source stays in cache from one iteration to the next,
// so the figure is the turning's own work: time a pixel.
void straightenFloatRows(benchmark::State& state) {
    const Image frame = cameraFrame();
    const TurnedMapping mapping = turnedMapping(view(frame), ColorChain::Straighten{2, 1.08});
    constexpr int firstRow = height / 2 - 16, rows = 32;
    std::vector<float> planes(4 * width);
    float* const plane = planes.data();
    for (auto _ : state) {
        for (int y = firstRow; y < firstRow + rows; ++y)
            straightenRow(view(frame), mapping, y, plane, plane + width, plane + 2 * width,
                          plane + 3 * width);
        benchmark::DoNotOptimize(plane);
    }
    state.counters["time_per_pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * width * rows,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The tone curve as the chain reads it: the three channels of a row, in runs
// of 256 values each times its highlight and shadow gain, over rows held in
// cache: time a value.
void toneCurveRows(benchmark::State& state) {
    const auto curve = EighthsCurve::of(*withStage(3).toneCurve);
    if (!curve) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    constexpr int run = 256;
    std::vector<float> channels(3 * width), gains(width);
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f;
    for (size_t i = 0; i < gains.size(); ++i)
        gains[i] = 0.8f + static_cast<float>((i * 104729) % 400) / 1000.0f;
    std::vector<float> values = channels;
    for (auto _ : state) {
        values = channels;
        for (int x = 0; x < width; x += run)
            for (int c = 0; c < 3; ++c)
                curve->applyTo(values.data() + c * width + x, std::min(run, width - x), gains.data() + x);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["time_per_value"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 3 * width,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const char* const stageNames[] = {"straighten",   "linear_light", "highlight_shadow", "tone_curve",
                                  "color_matrix", "unsharp_mask", "color_controls",   "vibrance",
                                  "sharpen",      "vignette"};

int registerAll() {
    for (int stage = 0; stage < 10; ++stage)
        benchmark::RegisterBenchmark((std::string("ColorChain1080p/") + stageNames[stage]).c_str(),
                                     colorChain)
            ->Arg(stage)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ColorChain1080p/all_stages", colorChain)
        ->Arg(-1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ColorChain1080p/straighten_float_rows", straightenFloatRows);
    benchmark::RegisterBenchmark("ColorChain1080p/tone_curve_rows", toneCurveRows);
    for (const int sigma : {54, 135})
        benchmark::RegisterBenchmark("ColorChain1080p/grid_blur", gridBlur)
            ->Arg(sigma)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    return 0;
}
const int registered = registerAll();

} // namespace

BENCHMARK_MAIN();
