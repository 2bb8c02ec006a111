// Compare workspace figures on two 1080p60 rides with sound, previewed at
// 1280 × 720 side by side with the default widgets and ride A's sound: frames
// dropped and CPU per frame over a minute of playback, a crop drag's frame on
// screen, a rename in the preview, both marking players playing together, their
// one-second and frame steps, and the main thread's longest wait through it all.
// Then exports through the workspace's sheet of two 1080p30 rides against
// ffmpeg scaling both and joining them with hstack or vstack, on the same inputs
// in the same run at the same x264 settings, without widgets (ffmpeg draws none):
// side by side and position-locked to YouTube 1080p, stacked to YouTube Shorts.
//
// The rides are VEXA_BENCH_SECONDS long (default 75), as writing ten minutes of
// 1080p60 costs many minutes; playback covers 60 s of them. The exported rides
// are VEXA_BENCH_EXPORT_SECONDS long (default 30).

#include "Render/ExportPreset.h"
#include "app/Compare/CompareView.h"
#include "app/Compare/MarkPlayer.h"
#include "app/Compare/MarkingPanel.h"
#include "app/Core/AppModel.h"
#include "app/Core/Job.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Window/VexaEditorApp.h"
#include "app/support/ModelSeed.h"
#include "bench/support/AppBench.h"
#include "bench/support/EventTimes.h"
#include "bench/support/HostWindow.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/RenderLoad.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

using namespace vexa;
using bench::msSince;
using bench::percentile95;
using bench::playFor;
using bench::runUntil;

namespace {

std::shared_ptr<const Ride> writeRide(const std::filesystem::path& file, int seconds, double tone) {
    vexa::test::TestMovie movie;
    movie.width = 1920;
    movie.height = 1080;
    movie.frameDuration = {1, 60};
    movie.frameCount = seconds * 60;
    movie.keyframeInterval = 60;
    movie.detailed = true;
    movie.crf = 23;
    movie.audio = true;
    movie.toneHz = tone;
    vexa::test::writeTestMovie(file, movie);
    return Ride::load({file});
}

app::compare::CompareSession::Align lineUpAtStarts(int seconds) {
    // The rides carry no GPS: lined up by a mark at their starts.
    const RideAlignment alignment =
        RideAlignment::manual({SyncMark(0.5, 0.5)}, {0, static_cast<double>(seconds)}, seconds);
    return [alignment]() -> app::AppModel::AlignmentJob {
        return [alignment](std::stop_token) { return alignment; };
    };
}

// An export through the view's sheet at the model's preset: its timing, or none when it failed.
std::optional<vexa::test::Timing> exportThroughSheet(app::CompareView& view) {
    view.showExport();
    auto* sheet = view.findChild<app::ExportSheet*>();
    if (!sheet) return std::nullopt;
    bench::StallWatch stalls;
    std::optional<vexa::test::Timing> timing = vexa::test::timed([&] {
        sheet->start();
        runUntil([&] { return sheet->job() && !sheet->job()->isRunning(); }, 3'600'000, "the export");
    });
    std::printf("  main thread's longest stall while exporting: %.0f ms (target under 50 ms)\n",
                stalls.longest);
    if (!sheet->job() || sheet->job()->state() != app::Job::State::succeeded) {
        std::printf("the sheet's export failed: %s\n",
                    sheet->job() ? sheet->job()->error().toUtf8().constData() : "no job");
        timing.reset();
    }
    sheet->reject();
    delete sheet;
    return timing;
}

// The comparison exports of two 1080p30 rides of `seconds` against ffmpeg's hstack and vstack.
void exportFigures(int seconds) {
    vexa::test::TemporaryFolder folder;
    const auto fileA = folder / "a.mp4", fileB = folder / "b.mp4";
    vexa::test::writeCameraMovie(fileA, seconds, "testsrc2");
    vexa::test::writeCameraMovie(fileB, seconds, "testsrc");
    const ExportPreset wide = *ExportPreset::named("youtube-1080p");
    const ExportPreset tall = *ExportPreset::named("youtube-shorts");
    vexa::test::printExportInput(2, seconds, wide.videoBitrate);

    app::AppModel model;
    auto* a = new app::RideItem(Ride::load({fileA}), &model);
    auto* b = new app::RideItem(Ride::load({fileB}), &model);
    vexa::app::test::ModelSeed::setRides(model, {a, b});
    model.setCompareAID(a->id());
    model.setCompareBID(b->id());
    OverlayConfig overlay = model.overlay();
    overlay.widgets.clear();
    model.setOverlay(overlay);
    model.setCompareAudio(CompareAudio::none);
    app::CompareView view(model, nullptr, lineUpAtStarts(seconds));
    view.resize(1280, 760);
    view.show();
    model.setCompareSync(RideAlignment::Method::gps);
    runUntil([&] { return view.session().alignment().has_value(); }, 60000, "the alignment");

    const double frames = seconds * 30.0;
    const auto ffmpeg = [&](const char* join, int w, int h, const ExportPreset& preset) {
        const std::string scale = "scale=" + std::to_string(w) + ":" + std::to_string(h);
        return vexa::test::timed([&] {
            vexa::test::run("ffmpeg -hide_banner -loglevel error -y -i " + fileA.string() + " -i " +
                            fileB.string() + " -filter_complex \"[0:v]" + scale + "[l];[1:v]" + scale +
                            "[r];[l][r]" + join + "\"" + vexa::test::ffmpegEncoder(preset.videoBitrate) +
                            (folder / "peer.mp4").string());
        });
    };
    struct Case {
        const char* what;
        CompareMode mode;
        app::LayoutChoice layout;
        const ExportPreset& preset;
        const char* join;
        double target;
    };
    const Case cases[] = {
        {"side by side, race", CompareMode::race, app::LayoutChoice::sideBySide, wide, "hstack", 1.0},
        {"stacked, race", CompareMode::race, app::LayoutChoice::stacked, tall, "vstack", 1.0},
        {"side by side, position-locked", CompareMode::positionLocked, app::LayoutChoice::sideBySide, wide,
         "hstack", 1.0},
    };
    for (const Case& c : cases) {
        model.setPresetID(c.preset.id);
        model.setCompareMode(c.mode);
        model.setCompareLayout(c.layout);
        const bool stacked = c.layout == app::LayoutChoice::stacked;
        const vexa::test::Timing peer =
            stacked ? ffmpeg(c.join, int(c.preset.width), int(c.preset.height / 2), c.preset)
                    : ffmpeg(c.join, int(c.preset.width / 2), int(c.preset.height), c.preset);
        const auto ours = exportThroughSheet(view);
        std::printf("%s to %s %s:\n", c.what, c.preset.platform.c_str(), c.preset.name.c_str());
        vexa::test::printExportTiming((std::string("  ffmpeg scale both + ") + c.join + ":").c_str(), peer,
                                      frames);
        if (!ours) continue;
        vexa::test::printExportTiming("  export through the sheet:", *ours, frames);
        const double ratio = peer.wall / ours->wall;
        std::printf("  speed: %.2f× ffmpeg's %s (target at least %.2f×)%s; CPU %.2f× its\n", ratio, c.join,
                    c.target, ratio >= c.target ? "" : "  MISSED", ours->cpu / peer.cpu);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::BenchApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    const int seconds = qEnvironmentVariableIsSet("VEXA_BENCH_SECONDS")
                            ? qEnvironmentVariable("VEXA_BENCH_SECONDS").toInt()
                            : 75;
    const double playSeconds = std::min(60.0, seconds - 5.0);
    std::printf("app_compare: %u hardware threads, rides of %d s\n", std::thread::hardware_concurrency(),
                seconds);

    vexa::test::TemporaryFolder folder;
    const auto rideA = writeRide(folder.path() / "a.mp4", seconds, 440);
    const auto rideB = writeRide(folder.path() / "b.mp4", seconds, 660);
    app::AppModel model;
    auto* a = new app::RideItem(rideA, &model);
    auto* b = new app::RideItem(rideB, &model);
    vexa::app::test::ModelSeed::setRides(model, {a, b});
    model.setCompareAID(a->id());
    model.setCompareBID(b->id());
    model.setCompareLayout(app::LayoutChoice::sideBySide);
    bench::HostWindow host;
    bench::StallWatch stalls;
    app::CompareView view(model, nullptr, lineUpAtStarts(seconds));
    host.place(view);
    model.setCompareSync(RideAlignment::Method::gps); // the check chose marks; the given alignment serves
    runUntil([&] { return view.session().built() && view.player().frame(); }, 60000, "the first frame");
    std::printf("preview %gx%g, %zu lanes\n", view.session().built()->renderSize.width,
                view.session().built()->renderSize.height, view.session().built()->lanes.size());
    playFor(view.player(), playSeconds, "preview, side by side with widgets and A's sound");

    // A crop drag while paused: each step's frame on screen, without a rebuild.
    std::vector<double> crops;
    const auto built = view.session().built();
    for (int i = 1; i <= 20; ++i) {
        const auto frame = view.player().frame();
        QElapsedTimer timer;
        timer.start();
        view.setFraming(0, Framing{0.02 * i, 0, 1.5});
        runUntil([&] { return view.player().frame() != frame; }, 2000, "a cropped frame");
        crops.push_back(msSince(timer));
        bench::wait(40);
    }
    std::printf("crop drag: p95 %.1f ms to the frame (target under 33 ms); rebuilt: %s\n",
                percentile95(crops), view.session().built() == built ? "no" : "yes");

    // A rename: until the preview shows it, at the same playing time.
    // Paused, the picture changes only for the new composition; its frame may come
    // with the composition's installing, so the wait starts before.
    const double before = view.player().time();
    const auto unnamed = view.player().frame();
    QElapsedTimer timer;
    timer.start();
    model.setNameA("Ann");
    runUntil([&] { return view.session().built() != built; }, 10000, "the renamed preview");
    runUntil([&] { return view.player().frame() != unnamed; }, 10000, "its frame");
    std::printf("rename in the preview: %.0f ms (target under 350 ms), time %.2f s before, %.2f s after\n",
                msSince(timer), before, view.player().time());

    // Marking: both players together, then their steps.
    model.setCompareSync(RideAlignment::Method::manual);
    model.setCompareMarking(true);
    app::MarkingPanel* panel = view.markingPanel();
    runUntil([&] { return panel->player(0).hasItem() && panel->player(1).hasItem(); }, 60000,
             "the marking players");
    bench::wait(500);
    const auto statsB = panel->player(1).player().statistics();
    panel->player(1).play();
    playFor(panel->player(0), playSeconds, "marking, ride A beside ride B");
    std::printf(
        "marking, ride B: %lld frames dropped (target 0)\n",
        static_cast<long long>(panel->player(1).player().statistics().framesDropped - statsB.framesDropped));
    bench::printDropCauses(statsB, panel->player(1).player().statistics());
    panel->player(1).pause();
    std::vector<double> steps;
    for (int i = 0; i < 20; ++i) {
        app::MarkPlayer* player = panel->markPlayer(size_t(i % 2));
        const auto frame = player->player().frame();
        QElapsedTimer step;
        step.start();
        if (i % 4 < 2)
            player->stepSeconds(i % 3 == 0 ? -1 : 1);
        else
            player->stepFrames(1);
        runUntil([&] { return player->player().frame() != frame; }, 5000, "a stepped frame");
        steps.push_back(msSince(step));
    }
    // ffmpeg seeking to and decoding one frame of the same file, a process per frame.
    std::vector<double> peers;
    for (int i = 0; i < 20; ++i)
        peers.push_back(bench::ffmpegSeekAndDecode(folder.path() / "a.mp4", 1 + i * (seconds - 2) / 20.0));
    stalls.skip();
    std::printf(
        "marking steps (±1 s and frames): p95 %.1f ms to the frame; ffmpeg seek and decode p95 %.1f ms "
        "(target within 1.2×; ffmpeg's figure includes starting its process)\n",
        percentile95(steps), percentile95(peers));
    std::printf("main thread's longest stall: %.0f ms (target under 50 ms)\n", stalls.longest);

    const int exportSeconds = qEnvironmentVariableIsSet("VEXA_BENCH_EXPORT_SECONDS")
                                  ? qEnvironmentVariable("VEXA_BENCH_EXPORT_SECONDS").toInt()
                                  : 30;
    exportFigures(exportSeconds);
    return 0;
}
