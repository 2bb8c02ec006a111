// Comparison exports of two 1080p rides against Debian's ffmpeg scaling both
// to the lane's size and joining them, on the same inputs, in the same run, at
// the same encoder settings (x264 medium, High, 8 Mbit/s, key frames every
// 60): side by side to 1920x1080 against hstack, stacked to 1080x1920 against
// vstack. Inputs: two synthetic 1080p30 H.264 movies with grain. Ours: the
// comparison composition in race mode, both rides from their starts, without
// widgets (ffmpeg draws none either). Wall time sets the target; CPU time is
// printed beside it, as a machine shared with other work moves wall time.
// Beside it, ffmpeg cropping and scaling each ride as our lanes show it (the
// centre of the picture filling the lane, not the whole picture squeezed):
// x264 works harder or less hard on those frames than on squeezed ones, and
// that share of the difference is the encoder's, not the export's.
//
// Usage: bench_render_compare_export [seconds=60]
#include "Project/Ride.h"
#include "Render/CompareComposition.h"
#include "Render/ExportPreset.h"
#include "Render/Exporter.h"
#include "Render/FramingSet.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/RenderLoad.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vexa;

namespace {

// The ffmpeg filter that shows a 1920 × 1080 ride as a lane of `layout` shows it:
// the centred part of the picture that fills the lane, scaled bilinearly to it.
std::string asOurLane(CompareLayout layout, int width, int height) {
    const image::Rect lane =
        CompositionFactory::compareLanes({double(width), double(height)}, layout).lanes[0];
    const image::Rect crop = Framing::centered().visibleRect({1920, 1080}, lane.size());
    const auto whole = [](double v) { return std::to_string(static_cast<int>(v)); };
    return "crop=" + whole(crop.width) + ":" + whole(crop.height) + ":" + whole(crop.x) + ":" +
           whole(crop.y) + ",scale=" + whole(lane.width) + ":" + whole(lane.height) + ":flags=bilinear";
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int64_t bitrate = 8'000'000;
    const int frames = seconds * 30;
    test::TemporaryFolder folder;
    const auto a = folder / "a.mp4", b = folder / "b.mp4";
    test::printExportInput(2, seconds, bitrate);
    test::writeCameraMovie(a, seconds, "testsrc2");
    test::writeCameraMovie(b, seconds, "testsrc");

    CompositionFactory::CompareRequest request;
    request.a = Ride::load({a});
    request.b = Ride::load({b});
    request.alignment.aEnd = seconds;
    request.alignment.bAvailableEnd = seconds;
    request.overlay.widgets = {};
    ExportPreset preset = ExportPreset::defaultPreset();
    preset.videoBitrate = bitrate;

    const struct {
        const char* what;
        CompareLayout layout;
        int width, height;
        const char* join;
    } cases[] = {{"side-by-side", CompareLayout::sideBySide, 1920, 1080, "hstack"},
                 {"stacked", CompareLayout::stacked, 1080, 1920, "vstack"}};
    bool met = true;
    for (const auto& c : cases) {
        const bool across = c.layout == CompareLayout::sideBySide;
        const std::string lane = "scale=" + std::to_string(across ? c.width / 2 : c.width) + ":" +
                                 std::to_string(across ? c.height : c.height / 2);
        const auto joined = [&](const std::string& laneFilter) {
            return test::timed([&] {
                test::run("ffmpeg -hide_banner -loglevel error -y -i " + a.string() + " -i " + b.string() +
                          " -filter_complex \"[0:v]" + laneFilter + "[l];[1:v]" + laneFilter + "[r];[l][r]" +
                          c.join + "\"" + test::ffmpegEncoder(bitrate) + (folder / "peer.mp4").string());
            });
        };
        const test::Timing peer = joined(lane);
        const test::Timing asOurs = joined(asOurLane(c.layout, c.width, c.height));
        request.layout = c.layout;
        request.renderSize = {static_cast<double>(c.width), static_cast<double>(c.height)};
        const test::Timing ours = test::timed([&] {
            Exporter::exportMovie(CompositionFactory::compare(request), preset, folder / "ours.mp4");
        });
        const std::string peerName = std::string("ffmpeg scale both + ") + c.join + ":";
        const std::string ourName = std::string("export, ") + c.what + " comparison:";
        test::printExportTiming(peerName.c_str(), peer, frames);
        test::printExportTiming("ffmpeg cropping as our lanes:", asOurs, frames);
        test::printExportTiming(ourName.c_str(), ours, frames);
        const double ratio = peer.wall / ours.wall;
        met = met && ratio >= 1;
        std::printf("%s speed: %.2fx ffmpeg's %s (target >= 1x)%s; CPU %.2fx its, %.2fx its with our lanes\n",
                    c.what, ratio, c.join, ratio >= 1 ? "" : "  MISSED", ours.cpu / peer.cpu,
                    ours.cpu / asOurs.cpu);
    }
    return met ? 0 : 1;
}
