#pragma once

#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "Render/RenderPlan.h"
#include "Widgets/OverlaySource.h"
#include "platform/media/Compositor.h"
#include "support/ProcessTiming.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexa::test {

// A lane drawing `track` into `rect`, with its own framing and colour boxes.
RenderPlan::Lane planLane(image::Rect rect, int32_t track = 1, Framing framing = Framing::centered(),
                          ImageAdjustments adjust = {});

// What the player or exporter asks the compositor for at `seconds`: `plan`
// over the first 100 s, with the tracks' frames.
media::CompositionRequest
compositorRequest(std::shared_ptr<RenderPlan> plan, double seconds,
                  std::vector<std::pair<int32_t, std::shared_ptr<const image::Image>>> frames);

// The heaviest colour work a lane can ask for: every stage of the chain on.
ImageAdjustments everyColourStage(double exposure);

// Widgets over the whole frame: opaque panels, translucent backdrops, the rest clear.
class FullFrameOverlay : public OverlaySource {
  public:
    FullFrameOverlay(int width, int height);
    std::vector<WidgetImage> render(double) const override;

  private:
    std::shared_ptr<image::Image> picture_;
};

// A 1080p30 H.264 movie of `seconds` standing in for camera footage: ffmpeg's
// `pattern` source (testsrc2, testsrc, ...) with moving grain, at 12 Mbit/s.
void writeCameraMovie(const std::filesystem::path& file, int seconds,
                      const std::string& pattern = "testsrc2");

// The opening line of an export benchmark: its inputs (`movies` of `seconds`
// of 1080p30 each), the encoder settings and the machine's threads.
void printExportInput(int movies, int seconds, int64_t bitrate, bool withSound = false);

// One timed line of an export benchmark: wall time, frame rate and CPU time per frame.
void printExportTiming(const char* what, const Timing& timing, double frames);

// Our export set beside ffmpeg's plain transcode of the same frames, as the
// speed ratio (ffmpeg's wall time over ours) and the CPU time a frame takes
// (ours over ffmpeg's: the steadier figure on a shared machine), each against
// its target; true when both are met. No CPU target: the ratio is printed only.
bool printAgainstFfmpeg(const Timing& ffmpeg, const Timing& ours, double speedTarget, double cpuTarget = 0);

// ffmpeg's encoder arguments for the settings an export at `bitrate` uses
// (x264 medium, High, key frames every 60, no sound).
std::string ffmpegEncoder(int64_t bitrate);

} // namespace vexa::test
