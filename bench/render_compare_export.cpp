// Comparison exports of two 1080p rides against Debian's ffmpeg scaling both
// to the lane's size and joining them, on the same inputs, in the same run, at
// the same encoder settings (x264 medium, High, 8 Mbit/s, key frames every
// 60): side by side to 1920x1080 against hstack, stacked to 1080x1920 against
// vstack. Inputs: two synthetic 1080p30 H.264 movies with grain. Ours: the
// comparison composition in race mode, both rides from their starts, without
// widgets (ffmpeg draws none either). Wall time sets the target; CPU time is
// printed beside it, as a machine shared with other work moves wall time.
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
        const test::Timing peer = test::timed([&] {
            test::run("ffmpeg -hide_banner -loglevel error -y -i " + a.string() + " -i " + b.string() +
                      " -filter_complex \"[0:v]" + lane + "[l];[1:v]" + lane + "[r];[l][r]" + c.join + "\"" +
                      test::ffmpegEncoder(bitrate) + (folder / "peer.mp4").string());
        });
        request.layout = c.layout;
        request.renderSize = {static_cast<double>(c.width), static_cast<double>(c.height)};
        const test::Timing ours = test::timed([&] {
            Exporter::exportMovie(CompositionFactory::compare(request), preset, folder / "ours.mp4");
        });
        const std::string peerName = std::string("ffmpeg scale both + ") + c.join + ":";
        const std::string ourName = std::string("export, ") + c.what + " comparison:";
        test::printExportTiming(peerName.c_str(), peer, frames);
        test::printExportTiming(ourName.c_str(), ours, frames);
        const double ratio = peer.wall / ours.wall;
        met = met && ratio >= 1;
        std::printf("%s speed: %.2fx ffmpeg's %s (target >= 1x)%s; CPU %.2fx its\n", c.what, ratio, c.join,
                    ratio >= 1 ? "" : "  MISSED", ours.cpu / peer.cpu);
    }
    return met ? 0 : 1;
}
