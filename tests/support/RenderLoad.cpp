/*
 * Builds the inputs for compositing and export benchmarks and prints their results. Lanes go into
 * a plan, the plan into an instruction, and the instruction with the frames into one request; a
 * ready-made overlay supplies widget pixels to blend. The ffmpeg helpers write source movies and
 * encoder arguments, and the printing helpers turn Timing values into lines and a pass or miss.
 * Each printing helper flushes stdout once its line is complete.
 */
#include "support/RenderLoad.h"

#include "Render/OverlayInstruction.h"
#include "platform/image/Compositing.h"
#include "support/ProcessTiming.h"

#include <cstdio>
#include <string>
#include <thread>

namespace vexa::test {

RenderPlan::Lane planLane(image::Rect rect, int32_t track, Framing framing, ImageAdjustments adjust) {
    RenderPlan::Lane lane;
    lane.trackID = track;
    lane.rect = rect;
    lane.framing = std::make_shared<FramingRef>(framing);
    lane.adjust = std::make_shared<AdjustRef>(adjust);
    return lane;
}

media::CompositionRequest
compositorRequest(std::shared_ptr<RenderPlan> plan, double seconds,
                  std::vector<std::pair<int32_t, std::shared_ptr<const image::Image>>> frames) {
    // The size is read first because the plan pointer is moved into the instruction below and is
    // empty afterwards.
    const media::RenderSize size{static_cast<int>(plan->renderSize.width),
                                 static_cast<int>(plan->renderSize.height)};
    auto instruction = std::make_shared<OverlayInstruction>(
        media::TimeRange{media::MediaTime::zero(), media::MediaTime{100, 1}}, std::move(plan));
    return {*media::MediaTime::fromSeconds(seconds, 600), instruction, size, std::move(frames)};
}

ImageAdjustments everyColourStage(double exposure) {
    using Key = ImageAdjustments::Key;
    // Only exposure comes from the caller; the other eleven settings are fixed, so results at
    // different exposures stay comparable.
    return ImageAdjustments({{Key::exposure, exposure},
                             {Key::contrast, 15},
                             {Key::highlights, -30},
                             {Key::shadows, 20},
                             {Key::temperature, 20},
                             {Key::tint, 5},
                             {Key::saturation, 10},
                             {Key::vibrance, 20},
                             {Key::sharpness, 30},
                             {Key::dehaze, 20},
                             {Key::vignette, 30},
                             {Key::straighten, 2}});
}

// Draws the picture once, with sizes and places as fractions of the frame. The order matters,
// since each panel is blended over what is already there: at 1920x1080 the white 320x154 panel at
// (76, 830) lies inside the translucent 384x216 backdrop at (64, 810).
FullFrameOverlay::FullFrameOverlay(int width, int height)
    : picture_(std::make_shared<image::Image>(width, height)) {
    const auto place = [&](int w, int h, image::Color c, int x, int y) {
        image::sourceOver(image::mutableView(*picture_), image::view(image::solidImage(w, h, c)), x, y);
    };
    place(width / 5, height / 5, image::Color{0, 0, 0, 0.5}, width / 30, height * 3 / 4);
    place(width / 6, height / 7, image::Color{1, 1, 1, 1}, width / 25, height * 10 / 13);
    place(width / 4, height / 2, image::Color{0.1, 0.6, 0.9, 0.7}, width * 7 / 10, height / 20);
    place(width, height / 18, image::Color{0, 0, 0, 0.3}, 0, 0);
}

// The time is ignored: each call hands out the same shared picture, so no drawing cost enters a
// measurement.
std::vector<WidgetImage> FullFrameOverlay::render(double) const {
    return {
        {picture_, {0, 0, static_cast<double>(picture_->width()), static_cast<double>(picture_->height())}}};
}

void writeCameraMovie(const std::filesystem::path& file, int seconds, const std::string& pattern) {
    // The noise filter's t flag changes the grain from frame to frame, which keeps the encoder
    // from coding still areas almost for free.
    run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i " + pattern +
        "=size=1920x1080:rate=30:duration=" + std::to_string(seconds) +
        " -vf noise=alls=12:allf=t -c:v libx264 -preset veryfast -b:v 12M -g 60 -pix_fmt yuv420p " +
        file.string());
}

bool printAgainstFfmpeg(const Timing& ffmpeg, const Timing& ours, double speedTarget, double cpuTarget) {
    // The two ratios point opposite ways: higher is better for speed, lower for CPU. With ffmpeg
    // at 10 s wall and 20 s CPU, and ours at 8 s and 30 s, this prints 125.0 % and 1.50x.
    const double speed = ffmpeg.wall / ours.wall, cpu = ours.cpu / ffmpeg.cpu;
    const bool met = speed >= speedTarget && (cpuTarget <= 0 || cpu <= cpuTarget);
    std::printf("speed: %.1f %% of ffmpeg's plain transcode (target >= %.0f %%); CPU a frame %.2fx ffmpeg's",
                100 * speed, 100 * speedTarget, cpu);
    if (cpuTarget > 0) std::printf(" (target <= %.2fx)", cpuTarget);
    std::printf("%s\n", met ? "" : "  MISSED");
    std::fflush(stdout);
    return met;
}

std::string ffmpegEncoder(int64_t bitrate) {
    // The spaces at both ends let the text be spliced straight into a command line.
    return " -c:v libx264 -profile:v high -b:v " + std::to_string(bitrate) + " -preset medium -g 60 -an ";
}

void printExportInput(int movies, int seconds, int64_t bitrate, bool withSound) {
    std::printf(
        "%s%d s of 1920x1080 at 30 fps%s (%d frames); x264 medium, High, %lld bit/s, key frames every "
        "60; %u hardware threads\n",
        movies > 1 ? ("inputs: " + std::to_string(movies) + " of ").c_str() : "input: ", seconds,
        withSound ? " with AAC sound" : "", seconds * 30, static_cast<long long>(bitrate),
        std::thread::hardware_concurrency());
    std::fflush(stdout);
}

void printExportTiming(const char* what, const Timing& timing, double frames) {
    // For example, 300 frames in 5 s of wall time and 12 s of CPU time give 60 fps and 40 ms per
    // frame.
    std::printf("%-44s %6.2f s  %6.1f fps  CPU %6.1f s (%5.1f ms/frame)\n", what, timing.wall,
                frames / timing.wall, timing.cpu, 1000 * timing.cpu / frames);
    std::fflush(stdout);
}

} // namespace vexa::test
