// A single-ride export with its real overlay against Debian's ffmpeg on the
// same input, in the same run, at the same encoder settings (x264 medium,
// High, 8 Mbit/s, key frames every 60). Input: synthetic 1080p30 H.264 with
// grain as the ride's camera footage; its data comes from a real bike
// computer's FIT file (positions, power, heart rate, cadence). Ours: the
// single-ride composition with the cycling widget preset and a framing zoom
// of 1.2, no colour work. Reference: ffmpeg's plain transcode.
//
// Usage: bench_render_ride_export [seconds=60]
#include "Activity/ActivityFile.h"
#include "Render/ExportPreset.h"
#include "Render/Exporter.h"
#include "Render/SingleComposition.h"
#include "platform/media/Asset.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/RenderLoad.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace vexa;

namespace {

// One chapter of footage with the activity's positions as its GPS and the activity's sensors.
Ride rideOver(const std::filesystem::path& movie, const Activity& activity) {
    Ride::Fields fields;
    fields.name = "Fenix ride";
    Ride::Chapter chapter;
    chapter.url = movie;
    chapter.asset = media::Asset::open(movie);
    chapter.videoTrack = *chapter.asset->firstTrack(media::MediaType::video);
    chapter.duration = chapter.videoTrack.timeRange.duration.seconds();
    fields.chapters = {chapter};
    fields.naturalSize = {1920, 1080};
    fields.frameRate = 30;
    const auto& altitude = activity.channels.at(ActivityMetric::altitude);
    for (size_t i = 0; i < activity.count(); ++i)
        if (std::isfinite(activity.lat[i]) && std::isfinite(activity.lon[i]))
            fields.telemetry.gps.push_back({activity.times[i], activity.lat[i], activity.lon[i],
                                            std::isfinite(altitude[i]) ? altitude[i] : 0, std::nullopt,
                                            std::nullopt, std::nullopt});
    fields.telemetry.source = Telemetry::Source::activity;
    fields.extras.activity = activity;
    return Ride(std::move(fields));
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int64_t bitrate = 8'000'000;
    const int frames = seconds * 30;
    test::TemporaryFolder folder;
    const auto input = folder / "in.mp4";
    std::printf(
        "input: %d s of 1920x1080 at 30 fps (%d frames); x264 medium, High, %lld bit/s, key frames every "
        "60; %u hardware threads\n",
        seconds, frames, static_cast<long long>(bitrate), std::thread::hardware_concurrency());
    std::fflush(stdout);
    test::writeCameraMovie(input, seconds);

    const test::Timing plain = test::timed([&] {
        test::run("ffmpeg -hide_banner -loglevel error -y -i " + input.string() +
                  test::ffmpegEncoder(bitrate) + (folder / "plain.mp4").string());
    });

    const Ride ride = rideOver(input, ActivityFile::load(test::fixture("fit/developer-types-sample.fit")));
    OverlayConfig overlay;
    const auto cycling = presetWidgets(WidgetPreset::cycling);
    overlay.widgets = {cycling.begin(), cycling.end()};
    ExportPreset preset = ExportPreset::defaultPreset();
    preset.videoBitrate = bitrate;
    const test::Timing ours = test::timed([&] {
        const BuiltComposition built =
            CompositionFactory::single(ride, 0, seconds, overlay, {1920, 1080}, std::nullopt, {},
                                       Framing{0, 0, 1.2}, ImageAdjustments{});
        Exporter::exportMovie(built, preset, folder / "ours.mp4");
    });

    const auto report = [&](const char* what, test::Timing t) {
        std::printf("%-44s %6.2f s  %6.1f fps  CPU %6.1f s (%5.1f ms/frame)\n", what, t.wall, frames / t.wall,
                    t.cpu, 1000 * t.cpu / frames);
    };
    report("ffmpeg plain transcode:", plain);
    report("export, zoom 1.2 + cycling overlay:", ours);
    const double ofPlain = plain.wall / ours.wall;
    const bool met = ofPlain >= 0.8;
    std::printf("speed: %.1f %% of ffmpeg's plain transcode (target >= 80 %%)%s\n", 100 * ofPlain,
                met ? "" : "  MISSED");
    return met ? 0 : 1;
}
