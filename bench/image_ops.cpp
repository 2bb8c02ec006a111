// Per-frame image work of the overlay compositor at 1080p: crop and scale a
// camera frame to the render size, lay a full-frame overlay over it, and the
// conversion for the encoder; and the same on 4:2:0 planes, as a frame that
// stays in YUV is drawn; a preview's box reduction to a third, plain and
// AVX2; a frame turned into float rows. Figures are wall time per frame.
#include "bench/support/CameraFrame.h"
#include "platform/image/BoxReduction.h"
#include "platform/image/Compositing.h"
#include "platform/image/PlaneScaling.h"
#include "platform/image/RowBands.h"
#include "platform/image/Scaling.h"
#include "platform/image/Straightening.h"
#include "platform/image/VectorChoice.h"
#include "platform/image/YuvCompositing.h"
#include "platform/image/YuvConversion.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace vexa::image;

namespace {

using vexa::bench::cameraFrame;

// Widgets cover part of the frame: opaque panels, translucent backdrops, the rest clear.
Image overlayFrame() {
    Image overlay(1920, 1080);
    sourceOver(mutableView(overlay), view(solidImage(400, 220, Color{0, 0, 0, 0.5})), 60, 800);
    sourceOver(mutableView(overlay), view(solidImage(360, 180, Color{1, 1, 1, 1})), 80, 820);
    sourceOver(mutableView(overlay), view(solidImage(500, 500, Color{0.1, 0.6, 0.9, 0.7})), 1380, 60);
    sourceOver(mutableView(overlay), view(solidImage(1920, 60, Color{0, 0, 0, 0.3})), 0, 0);
    return overlay;
}

void cropScaleOver(benchmark::State& state) {
    const Image frame = cameraFrame();
    const Image overlay = overlayFrame();
    Image canvas(1920, 1080);
    for (auto _ : state) {
        // A 90 % crop shown full frame, as a framing zoom does.
        scale(view(frame).cropped({96, 54, 1728, 972}), mutableView(canvas), ScaleFilter::bilinear);
        sourceOver(mutableView(canvas), view(overlay));
        benchmark::DoNotOptimize(canvas.data());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void lanczosHalf(benchmark::State& state) {
    const Image frame = cameraFrame();
    Image half(960, 540);
    for (auto _ : state) {
        scale(view(frame), mutableView(half), ScaleFilter::lanczos);
        benchmark::DoNotOptimize(half.data());
    }
}

// A preview of a 1080p frame at a third of its size; argument 0 runs the plain loops.
void boxThird(benchmark::State& state) {
    const Image frame = cameraFrame();
    Image third(640, 360);
    preferPlainLoops(state.range(0) == 0);
    for (auto _ : state) {
        boxReduce(view(frame), {0, 0, 1920, 1080}, mutableView(third));
        benchmark::DoNotOptimize(third.data());
    }
    preferPlainLoops(false);
}

void sourceOverOnly(benchmark::State& state) {
    const Image overlay = overlayFrame();
    Image canvas = cameraFrame();
    for (auto _ : state) {
        sourceOver(mutableView(canvas), view(overlay), 0, 0, state.range(0) / 100.0);
        benchmark::DoNotOptimize(canvas.data());
    }
}

void mixFrames(benchmark::State& state) {
    const Image a = cameraFrame();
    const Image b = overlayFrame();
    Image out(1920, 1080);
    for (auto _ : state) {
        mix(view(a), view(b), 0.4, mutableView(out));
        benchmark::DoNotOptimize(out.data());
    }
}

void toYuv420(benchmark::State& state) {
    const Image frame = cameraFrame();
    std::vector<uint8_t> y(1920 * 1080), u(960 * 540), v(960 * 540);
    for (auto _ : state) {
        convertToYuv420BT709(view(frame), {y.data(), 1920, u.data(), 960, v.data(), 960});
        benchmark::DoNotOptimize(y.data());
    }
}

Yuv420Image cameraPlanes() {
    Yuv420Image planes(1920, 1080);
    convertToYuv420BT709(view(cameraFrame()), planes.planes());
    return planes;
}

// A framing zoom of 1.2 off centre, plane by plane, as the export's YUV path scales.
void zoomPlanes(benchmark::State& state) {
    const Yuv420Image frame = cameraPlanes();
    Yuv420Image canvas(1920, 1080);
    const Yuv420Planes &from = frame.planes(), &to = canvas.planes();
    const Rect behind{170.3, 95.7, 1600, 900};
    for (auto _ : state) {
        scalePlane({from.y, from.yStride, 1920, 1080}, behind, {to.y, to.yStride, 1920, 1080});
        const Rect half{behind.x / 2, behind.y / 2, behind.width / 2, behind.height / 2};
        scalePlane({from.u, from.uStride, 960, 540}, half, {to.u, to.uStride, 960, 540});
        scalePlane({from.v, from.vStride, 960, 540}, half, {to.v, to.vStride, 960, 540});
        benchmark::DoNotOptimize(to.y);
    }
}

// The same zoom straightened by 2.5°, sampled along the turned rows.
void straightenPlanes(benchmark::State& state) {
    const Yuv420Image frame = cameraPlanes();
    Yuv420Image canvas(1920, 1080);
    const Yuv420Planes &from = frame.planes(), &to = canvas.planes();
    const Rect behind{170.3, 95.7, 1600, 900};
    const Rect half{behind.x / 2, behind.y / 2, behind.width / 2, behind.height / 2};
    for (auto _ : state) {
        scalePlaneTurned({from.y, from.yStride, 1920, 1080}, behind, {to.y, to.yStride, 1920, 1080}, 2.5,
                         1.1);
        scalePlaneTurned({from.u, from.uStride, 960, 540}, half, {to.u, to.uStride, 960, 540}, 2.5, 1.1);
        scalePlaneTurned({from.v, from.vStride, 960, 540}, half, {to.v, to.vStride, 960, 540}, 2.5, 1.1);
        benchmark::DoNotOptimize(to.y);
    }
}

// A camera frame turned by 2° into float planes row by row, as the colour
// chain's first step reads it; one thread.
void straightenFloatRows(benchmark::State& state) {
    const Image frame = cameraFrame();
    const TurnedMapping mapping = turnedMapping(view(frame), ColorChain::Straighten{2, 1.08});
    std::vector<float> planes(static_cast<size_t>(frame.width()) * 4);
    float* red = planes.data();
    float *green = red + frame.width(), *blue = green + frame.width(), *alpha = blue + frame.width();
    for (auto _ : state)
        for (int y = 0; y < frame.height(); ++y) {
            straightenRow(view(frame), mapping, y, red, green, blue, alpha);
            benchmark::DoNotOptimize(red);
        }
}

void overPlanes(benchmark::State& state) {
    const Image overlay = overlayFrame();
    Yuv420Image canvas = cameraPlanes();
    for (auto _ : state) {
        sourceOver(canvas, view(overlay), 0, 0, state.range(0) / 100.0);
        benchmark::DoNotOptimize(canvas.planes().y);
    }
}

} // namespace

BENCHMARK(cropScaleOver)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(lanczosHalf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(boxThird)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sourceOverOnly)
    ->Arg(100)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(mixFrames)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(toYuv420)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(zoomPlanes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(straightenPlanes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(straightenFloatRows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(overPlanes)
    ->Arg(100)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("row band threads", std::to_string(rowBandConcurrency()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
