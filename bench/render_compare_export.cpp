// A side-by-side comparison export of two 1080p rides to 1920x1080 against
// Debian's ffmpeg scaling both to half width and joining them with hstack, on
// the same inputs, in the same run, at the same encoder settings (x264
// medium, High, 8 Mbit/s, key frames every 60). Inputs: two synthetic 1080p30
// H.264 movies with grain. Ours: the comparison composition in race mode,
// both rides from their starts, without widgets (ffmpeg draws none either).
//
// Usage: bench_render_compare_export [seconds=60]
#include "Render/CompareComposition.h"
#include "Render/ExportPreset.h"
#include "Render/Exporter.h"
#include "platform/media/Asset.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/RenderLoad.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace vexa;

namespace {

std::shared_ptr<const Ride> rideOf(const std::filesystem::path& movie) {
    Ride::Fields fields;
    fields.name = movie.stem().string();
    Ride::Chapter chapter;
    chapter.url = movie;
    chapter.asset = media::Asset::open(movie);
    chapter.videoTrack = *chapter.asset->firstTrack(media::MediaType::video);
    chapter.duration = chapter.videoTrack.timeRange.duration.seconds();
    fields.chapters = {chapter};
    fields.naturalSize = {1920, 1080};
    fields.frameRate = 30;
    return std::make_shared<const Ride>(std::move(fields));
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int64_t bitrate = 8'000'000;
    const int frames = seconds * 30;
    test::TemporaryFolder folder;
    const auto a = folder / "a.mp4", b = folder / "b.mp4";
    std::printf("inputs: two of %d s of 1920x1080 at 30 fps (%d frames); x264 medium, High, %lld bit/s, key "
                "frames every 60; %u hardware threads\n",
                seconds, frames, static_cast<long long>(bitrate), std::thread::hardware_concurrency());
    std::fflush(stdout);
    test::writeCameraMovie(a, seconds, "testsrc2");
    test::writeCameraMovie(b, seconds, "testsrc");

    const test::Timing stacked = test::timed([&] {
        test::run("ffmpeg -hide_banner -loglevel error -y -i " + a.string() + " -i " + b.string() +
                  " -filter_complex \"[0:v]scale=960:1080[l];[1:v]scale=960:1080[r];[l][r]hstack\"" +
                  test::ffmpegEncoder(bitrate) + (folder / "hstack.mp4").string());
    });

    CompositionFactory::CompareRequest request;
    request.a = rideOf(a);
    request.b = rideOf(b);
    request.alignment.aEnd = seconds;
    request.alignment.bAvailableEnd = seconds;
    request.renderSize = {1920, 1080};
    request.overlay.widgets = {};
    ExportPreset preset = ExportPreset::defaultPreset();
    preset.videoBitrate = bitrate;
    const test::Timing ours = test::timed(
        [&] { Exporter::exportMovie(CompositionFactory::compare(request), preset, folder / "ours.mp4"); });

    const auto report = [&](const char* what, test::Timing t) {
        std::printf("%-44s %6.2f s  %6.1f fps  CPU %6.1f s (%5.1f ms/frame)\n", what, t.wall, frames / t.wall,
                    t.cpu, 1000 * t.cpu / frames);
    };
    report("ffmpeg scale both to half width + hstack:", stacked);
    report("export, side-by-side comparison:", ours);
    const double ratio = stacked.wall / ours.wall;
    const bool met = ratio >= 1;
    std::printf("speed: %.2fx ffmpeg's hstack (target >= 1x)%s\n", ratio, met ? "" : "  MISSED");
    return met ? 0 : 1;
}
