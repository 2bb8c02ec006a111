// Export through the overlay compositor against Debian's ffmpeg on the same
// input, in the same run, at the same encoder settings (x264 medium, High,
// 8 Mbit/s, key frames every 60). Input: synthetic 1080p30 H.264 with grain.
// Ours: a framing crop, every colour stage and a full-frame overlay on every
// frame. References: ffmpeg's plain transcode, and ffmpeg with a comparable
// filter chain (crop and scale, colortemperature, eq, unsharp, vignette,
// overlay of a full-frame translucent layer).
//
// Usage: bench_render_export [seconds=60]
#include "Render/Exporter.h"
#include "Render/OverlayCompositor.h"
#include "Render/OverlayInstruction.h"
#include "platform/image/Compositing.h"
#include "platform/media/Asset.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/RenderLoad.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vexa;

namespace {

using test::FullFrameOverlay;

using test::run;
using test::timed;
using test::Timing;

BuiltComposition built(const std::filesystem::path& input) {
    const auto asset = media::Asset::open(input);
    const auto track = *asset->firstTrack(media::MediaType::video);
    auto composition = std::make_shared<media::Composition>();
    composition->addTrack(media::MediaType::video)
        .insertTimeRange(track.timeRange, input, track.trackID, media::MediaTime::zero());
    auto plan = std::make_shared<RenderPlan>();
    plan->renderSize = {1920, 1080};
    RenderPlan::Lane lane;
    lane.trackID = 1;
    lane.rect = {0, 0, 1920, 1080};
    lane.framing = std::make_shared<FramingRef>(Framing{0, 0, 1.11}); // a 90 % crop
    lane.adjust = std::make_shared<AdjustRef>(test::everyColourStage(0.2));
    plan->lanes = {lane};
    plan->overlays = {RenderPlan::TimedOverlay::always(std::make_shared<FullFrameOverlay>(1920, 1080))};
    auto instruction = std::make_shared<OverlayInstruction>(
        media::TimeRange{media::MediaTime::zero(), composition->duration()}, plan);
    auto videoComposition = std::make_shared<media::VideoComposition>(
        media::RenderSize{1920, 1080}, media::MediaTime{1, 30},
        std::vector<std::shared_ptr<const media::VideoInstruction>>{instruction},
        [] { return std::make_unique<OverlayCompositor>(); });
    return {composition, videoComposition, nullptr, composition->duration().seconds(), {1920, 1080}, 30, {},
            {},          std::nullopt};
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int64_t bitrate = 8'000'000;
    const int frames = seconds * 30;
    test::TemporaryFolder folder;
    const auto input = folder / "in.mp4";
    test::printExportInput(1, seconds, bitrate);
    test::writeCameraMovie(input, seconds);

    const std::string encoder = test::ffmpegEncoder(bitrate);
    const Timing plain = timed([&] {
        run("ffmpeg -hide_banner -loglevel error -y -i " + input.string() + encoder +
            (folder / "plain.mp4").string());
    });
    const Timing filtered = timed([&] {
        // The translucent layer is made inside the graph: as a separate lavfi
        // input it arrives without alpha and the overlay paints every frame black.
        run("ffmpeg -hide_banner -loglevel error -y -i " + input.string() +
            " -filter_complex "
            "\"[0:v]crop=1728:972:96:54,scale=1920:1080:flags=bilinear,colortemperature=temperature=7200,"
            "eq=contrast=1.05:saturation=1.1:gamma=1.05,unsharp=5:5:0.6,vignette=PI/5[v];"
            "color=c=black@0.4:s=1920x1080:r=30,format=rgba[o];[v][o]overlay=shortest=1,format=yuv420p\"" +
            encoder + (folder / "filtered.mp4").string());
    });
    ExportPreset preset = ExportPreset::defaultPreset();
    preset.videoBitrate = bitrate;
    const Timing ours = timed([&] { Exporter::exportMovie(built(input), preset, folder / "ours.mp4"); });

    test::printExportTiming("ffmpeg plain transcode:", plain, frames);
    test::printExportTiming("ffmpeg crop+colour filters+overlay:", filtered, frames);
    test::printExportTiming("export, crop + all colour stages + overlay:", ours, frames);
    const bool againstPlain = test::printAgainstFfmpeg(plain, ours, 0.85);
    const double ofFiltered = filtered.wall / ours.wall;
    const bool met = againstPlain && ofFiltered > 1;
    std::printf("%.2fx the speed of ffmpeg's filter chain (target > 1x), CPU a frame %.2fx its%s\n",
                ofFiltered, ours.cpu / filtered.cpu, met ? "" : "  MISSED");
    return met ? 0 : 1;
}
