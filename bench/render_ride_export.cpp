// A single-ride export with its real overlay against Debian's ffmpeg on the
// same input, in the same run, at the same encoder settings (x264 medium,
// High, 8 Mbit/s, key frames every 60). Input: synthetic 1080p30 H.264 with
// grain as the ride's camera footage; its data comes from a real bike
// computer's FIT file (the Edge 500 ride: positions, speed, heart rate, cadence). Ours: the
// single-ride composition with the cycling widget preset and a framing zoom
// of 1.2, no colour work, so every frame stays in YUV. Reference: ffmpeg's
// plain transcode. Targets: 90 % of its speed, CPU a frame at most 1.10 times its.
// Beside it, ffmpeg cropping and scaling the frames as the zoom does: x264
// works harder on the enlarged picture than on the original, and that share
// of the difference is the encoder's, not the export's.
//
// Usage: bench_render_ride_export [seconds=60]
#include "Render/ExportPreset.h"
#include "Render/Exporter.h"
#include "Render/SingleComposition.h"
#include "support/ActivityRide.h"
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
    const auto input = folder / "in.mp4";
    test::printExportInput(1, seconds, bitrate);
    test::writeCameraMovie(input, seconds);

    const test::Timing plain = test::timed([&] {
        test::run("ffmpeg -hide_banner -loglevel error -y -i " + input.string() +
                  test::ffmpegEncoder(bitrate) + (folder / "plain.mp4").string());
    });

    // The centred 1600 × 900 a zoom of 1.2 shows, enlarged as the export does.
    const test::Timing framed = test::timed([&] {
        test::run("ffmpeg -hide_banner -loglevel error -y -i " + input.string() +
                  " -vf crop=1600:900:160:90,scale=1920:1080:flags=bilinear" + test::ffmpegEncoder(bitrate) +
                  (folder / "framed.mp4").string());
    });

    const auto ride = test::activityRide({input}, 1200);
    OverlayConfig overlay;
    const auto cycling = presetWidgets(WidgetPreset::cycling);
    overlay.widgets = {cycling.begin(), cycling.end()};
    ExportPreset preset = ExportPreset::defaultPreset();
    preset.videoBitrate = bitrate;
    const test::Timing ours = test::timed([&] {
        const BuiltComposition built = CompositionFactory::single({.ride = ride,
                                                                   .duration = static_cast<double>(seconds),
                                                                   .overlay = overlay,
                                                                   .renderSize = {1920, 1080},
                                                                   .framing = Framing{0, 0, 1.2}});
        Exporter::exportMovie(built, preset, folder / "ours.mp4");
    });

    test::printExportTiming("ffmpeg plain transcode:", plain, frames);
    test::printExportTiming("ffmpeg crop + scale, as the zoom:", framed, frames);
    test::printExportTiming("export, zoom 1.2 + cycling overlay:", ours, frames);
    const bool met = test::printAgainstFfmpeg(plain, ours, 0.90, 1.10);
    std::printf("%.1f %% of the speed of ffmpeg's crop + scale, CPU a frame %.2fx its\n",
                100 * framed.wall / ours.wall, ours.cpu / framed.cpu);
    return met ? 0 : 1;
}
