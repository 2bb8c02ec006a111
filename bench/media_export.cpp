// Export speed against Debian's ffmpeg on the same input in the same run.
// Input: synthetic 1080p30 H.264 with grain (made by the ffmpeg command).
// Reference: a plain ffmpeg transcode at the same encoder settings, and one
// with the same crop and scale as (2); ours: the same movie through a
// composition with (1) a pass-through compositor and (2) a compositor that
// crops and scales the frame and lays a full-frame overlay on it.
//
// Usage: bench_media_export [seconds=60] [preset=medium] [bitrate=8000000]
#include "platform/image/Compositing.h"
#include "platform/image/FramePool.h"
#include "platform/image/Scaling.h"
#include "platform/media/Asset.h"
#include "platform/media/Compositor.h"
#include "platform/media/ExportSession.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace vexa;
using namespace vexa::media;

namespace {

constexpr int width = 1920, height = 1080;

class PassThrough : public Compositor {
  public:
    std::shared_ptr<const image::Image> render(const CompositionRequest& request) override {
        if (auto frame = request.sourceFrame(1)) return frame;
        return std::make_shared<image::Image>(width, height);
    }
};

// A framing zoom (90 % crop shown full frame) under a full-frame widget overlay.
class CropScaleOverlay : public Compositor {
  public:
    CropScaleOverlay() : overlay_(width, height) {
        using image::Color;
        const auto place = [&](int w, int h, Color c, int x, int y) {
            image::sourceOver(image::mutableView(overlay_), image::view(image::solidImage(w, h, c)), x, y);
        };
        place(400, 220, Color{0, 0, 0, 0.5}, 60, 800);
        place(360, 180, Color{1, 1, 1, 1}, 80, 820);
        place(500, 500, Color{0.1, 0.6, 0.9, 0.7}, 1380, 60);
        place(1920, 60, Color{0, 0, 0, 0.3}, 0, 0);
    }

    std::shared_ptr<const image::Image> render(const CompositionRequest& request) override {
        auto canvas = pool_.take(width, height); // every pixel is drawn below
        if (auto frame = request.sourceFrame(1))
            image::scale(image::view(*frame).cropped({96, 54, 1728, 972}), image::mutableView(*canvas),
                         image::ScaleFilter::bilinear);
        else
            image::fill(image::mutableView(*canvas), image::Color::black());
        image::sourceOver(image::mutableView(*canvas), image::view(overlay_));
        return canvas;
    }

  private:
    image::Image overlay_;
    image::FramePool pool_;
};

using test::run;
using test::timed;
using test::Timing;

template <typename C>
Timing export_(const std::filesystem::path& input, const std::filesystem::path& output,
               const std::string& preset, int64_t bitrate) {
    const auto asset = Asset::open(input);
    const auto track = *asset->firstTrack(MediaType::video);
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::video)
        .insertTimeRange(track.timeRange, input, track.trackID, MediaTime::zero());
    auto instruction = std::make_shared<VideoInstruction>(
        TimeRange{MediaTime::zero(), composition->duration()}, std::vector<int32_t>{1});
    auto videoComposition =
        std::make_shared<VideoComposition>(RenderSize{width, height}, MediaTime{1, 30},
                                           std::vector<std::shared_ptr<const VideoInstruction>>{instruction},
                                           [] { return std::make_unique<C>(); });
    ExportSession session({.composition = composition,
                           .videoComposition = videoComposition,
                           .video = {.bitrate = bitrate, .keyFrameInterval = 60, .preset = preset},
                           .audio = std::nullopt});
    return timed([&] { session.run(output); });
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::string preset = argc > 2 ? argv[2] : "medium";
    const int64_t bitrate = argc > 3 ? std::atoll(argv[3]) : 8'000'000;
    const int frames = seconds * 30;
    test::TemporaryFolder folder;
    const auto input = folder / "in.mp4";
    std::printf(
        "input: %d s of 1920x1080 at 30 fps (%d frames); x264 preset %s, %lld bit/s, key frames every 60; "
        "%u hardware threads\n",
        seconds, frames, preset.c_str(), static_cast<long long>(bitrate),
        std::thread::hardware_concurrency());
    std::fflush(stdout);
    run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" +
        std::to_string(seconds) + " -vf noise=alls=12:allf=t -c:v libx264 -preset veryfast -b:v 12M -g 60 " +
        "-pix_fmt yuv420p " + input.string());

    const Timing reference = timed([&] {
        run("ffmpeg -hide_banner -loglevel error -y -i " + input.string() +
            " -c:v libx264 -profile:v high -b:v " + std::to_string(bitrate) + " -preset " + preset +
            " -g 60 -an " + (folder / "ffmpeg.mp4").string());
    });
    // The same framing zoom done by ffmpeg: the encoder's cost changes with the
    // picture, so this shows what the zoom costs any pipeline.
    const Timing zoomed = timed([&] {
        run("ffmpeg -hide_banner -loglevel error -y -i " + input.string() +
            " -vf crop=1728:972:96:54,scale=1920:1080:flags=bilinear -c:v libx264 -profile:v high -b:v " +
            std::to_string(bitrate) + " -preset " + preset + " -g 60 -an " +
            (folder / "ffmpeg-zoom.mp4").string());
    });
    const auto report = [&](const char* what, Timing t, const char* target) {
        std::printf("%-34s %6.2f s  %6.1f fps  CPU %6.1f s (%5.1f ms/frame)", what, t.wall, frames / t.wall,
                    t.cpu, 1000 * t.cpu / frames);
        if (target)
            std::printf("  speed %5.1f %% of ffmpeg's plain transcode (target >= %s)",
                        100 * reference.wall / t.wall, target);
        std::printf("\n");
        std::fflush(stdout);
    };
    report("ffmpeg transcode:", reference, nullptr);
    report("ffmpeg crop+scale transcode:", zoomed, nullptr);
    report("export, pass-through:", export_<PassThrough>(input, folder / "pass.mp4", preset, bitrate),
           "90 %");
    const Timing overlay = export_<CropScaleOverlay>(input, folder / "overlay.mp4", preset, bitrate);
    report("export, crop+scale+overlay:", overlay, "85 %");
    std::printf("%-34s speed %5.1f %% of ffmpeg's crop+scale transcode\n", "",
                100 * zoomed.wall / overlay.wall);
}
