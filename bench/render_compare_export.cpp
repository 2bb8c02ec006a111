// A side-by-side comparison export of two 1080p rides to 1920x1080 against
// Debian's ffmpeg scaling both to half width and joining them with hstack, on
// the same inputs, in the same run, at the same encoder settings (x264
// medium, High, 8 Mbit/s, key frames every 60). Inputs: two synthetic 1080p30
// H.264 movies with grain. Ours: the comparison composition in race mode,
// both rides from their starts, without widgets (ffmpeg draws none either).
//
// Usage: bench_render_compare_export [seconds=60]
#include "Project/Ride.h"
#include "Render/CompareComposition.h"
#include "Render/ExportPreset.h"
#include "Render/Exporter.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/RenderLoad.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vexa;

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int64_t bitrate = 8'000'000;
    const int frames = seconds * 30;
    test::TemporaryFolder folder;
    const auto a = folder / "a.mp4", b = folder / "b.mp4";
    test::printExportInput(2, seconds, bitrate);
    test::writeCameraMovie(a, seconds, "testsrc2");
    test::writeCameraMovie(b, seconds, "testsrc");

    const test::Timing stacked = test::timed([&] {
        test::run("ffmpeg -hide_banner -loglevel error -y -i " + a.string() + " -i " + b.string() +
                  " -filter_complex \"[0:v]scale=960:1080[l];[1:v]scale=960:1080[r];[l][r]hstack\"" +
                  test::ffmpegEncoder(bitrate) + (folder / "hstack.mp4").string());
    });

    CompositionFactory::CompareRequest request;
    request.a = Ride::load({a});
    request.b = Ride::load({b});
    request.alignment.aEnd = seconds;
    request.alignment.bAvailableEnd = seconds;
    request.renderSize = {1920, 1080};
    request.overlay.widgets = {};
    ExportPreset preset = ExportPreset::defaultPreset();
    preset.videoBitrate = bitrate;
    const test::Timing ours = test::timed(
        [&] { Exporter::exportMovie(CompositionFactory::compare(request), preset, folder / "ours.mp4"); });

    test::printExportTiming("ffmpeg scale both to half width + hstack:", stacked, frames);
    test::printExportTiming("export, side-by-side comparison:", ours, frames);
    const double ratio = stacked.wall / ours.wall;
    const bool met = ratio >= 1;
    std::printf("speed: %.2fx ffmpeg's hstack (target >= 1x)%s\n", ratio, met ? "" : "  MISSED");
    return met ? 0 : 1;
}
