// Timeline workspace figures on 60 one-minute clips of a 1080p60 ride with the
// cycling widgets, 1-s dissolves, two slow-zoom photos and a song, previewed at
// 1280 × 720: choosing Timeline to the first frame against the library's build of
// the same montage, Space to a moving picture, a reorder's cost on the main thread
// and its new montage, 60 card thumbnails against the frame grabber reading the
// same frames one after another, a minute of playback across a dissolve, a
// slow-zoom photo and the song, card-pick seeks and seeks inside a transition
// against ffmpeg's seek and decode of the same source frame, a crop drag on the
// paused frame, exports through the sheet against the library's exporter on the
// same (shortened) montage, two each, and the main thread's longest wait through
// it all.
//
// The ride is a two-minute file (VEXA_BENCH_MINUTES sets it) repeated as chapters
// to an hour, as writing an hour of 1080p60 costs minutes. The export covers the
// first VEXA_BENCH_EXPORT_CLIPS clips (default 3) and the photo after the first.

#include "Render/Exporter.h"
#include "Render/MontageComposition.h"
#include "app/Core/AppModel.h"
#include "app/Core/Job.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/PreviewSize.h"
#include "app/Timeline/ClipCard.h"
#include "app/Timeline/TimelinePlayback.h"
#include "app/Timeline/TimelineStrip.h"
#include "app/Timeline/TimelineView.h"
#include "app/Window/VexaEditorApp.h"
#include "app/support/ModelSeed.h"
#include "bench/support/AppBench.h"
#include "bench/support/BenchFootage.h"
#include "bench/support/EventTimes.h"
#include "bench/support/HostWindow.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"
#include "support/RenderLoad.h"
#include "support/TestPhotos.h"
#include "support/TestSongs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <thread>

using namespace vexa;

using bench::msSince;
using bench::percentile95;
using bench::runUntil;

namespace {

// Seeks the view's player to `seconds` and waits for the new frame: the milliseconds it took.
double seekTime(app::TimelineView& view, double seconds) {
    const auto frame = view.player().frame();
    QElapsedTimer timer;
    timer.start();
    view.player().seek(seconds);
    runUntil([&] { return view.player().frame() != frame; }, 10000, "a sought frame");
    return msSince(timer);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::BenchApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    const double minutes = bench::footageMinutes();
    std::printf("app_timeline: %u hardware threads\n", std::thread::hardware_concurrency());

    vexa::test::TemporaryFolder folder;
    const vexa::test::CameraClipOptions options = bench::footageOptions(minutes);
    const auto files = vexa::test::writeCameraClip(folder.path(), options);
    const int repeats = std::max(1, static_cast<int>(std::ceil(3600 / options.duration)));
    const auto ride =
        Ride::load(std::vector<std::filesystem::path>(static_cast<size_t>(repeats), files.front()));
    vexa::test::writePhoto(folder.path() / "a.jpg", vexa::test::PhotoFormat::jpeg, 4000, 3000);
    vexa::test::writePhoto(folder.path() / "b.jpg", vexa::test::PhotoFormat::jpeg, 3000, 4000);
    vexa::test::DrumSong drums;
    drums.seconds = 240;
    vexa::test::writeSound(folder.path() / "song.m4a", vexa::test::drumSong(drums));

    app::AppModel model;
    auto* item = new app::RideItem(ride, &model);
    vexa::app::test::ModelSeed::setRides(model, {item});
    bool photosRead = false;
    model.importPhotos({QString::fromStdString((folder.path() / "a.jpg").string()),
                        QString::fromStdString((folder.path() / "b.jpg").string())},
                       [&] { photosRead = true; });
    bool songRead = false;
    model.setMusic(QString::fromStdString((folder.path() / "song.m4a").string()), false,
                   [&] { songRead = true; });
    runUntil([&] { return photosRead && songRead; }, 120000, "the photos and the song");
    OverlayConfig overlay;
    overlay.widgets = presetWidgets(WidgetPreset::cycling);
    model.setOverlay(overlay);
    model.setDefaultTransition(ClipTransition::make(TransitionKind::dissolve, 1));
    // The photos follow the first two clips, where the song plays.
    for (int i = 0; i < 60; ++i) {
        if (i == 1 || i == 2) {
            model.addToTimeline(*model.photos()[size_t(i - 1)]);
            model.updateClip(model.timeline().back().id,
                             [](app::TimelineClip& clip) { clip.slowZoom = true; });
        }
        item->setClip({i * 59.0, i * 59.0 + 60});
        model.addToTimeline(*item, false);
    }
    model.setSelectedClipID(std::nullopt);
    std::printf("montage: %zu clips, %.0f s\n", model.timeline().size(),
                app::timeline::clipTiming(model).duration());

    // The library alone, building the same montage at preview size.
    const ExportPreset preset = app::previewPreset(model.presetID());
    const QSize size = app::previewRenderSize(preset.width, preset.height);
    const CompositionFactory::MontageRequest request =
        model.montageRecipe().request(preset, size.width(), size.height());
    QElapsedTimer timer;
    timer.start();
    (void)CompositionFactory::montage(request);
    const double libraryBuild = msSince(timer);
    std::printf("library montage build at 1280x720: %.0f ms\n", libraryBuild);

    // Choosing Timeline in the app's window: the view is made and shown, until its first frame.
    bench::HostWindow host;
    bench::StallWatch stalls;
    timer.restart();
    app::TimelineView view(model);
    host.place(view);
    runUntil([&] { return view.player().frame() != nullptr; }, 60000, "the first frame");
    const double firstFrame = msSince(timer);
    std::printf(
        "Timeline to first frame: %.0f ms (targets: under 1000 ms and under the library's %.0f + 400 ms)\n",
        firstFrame, libraryBuild);

    // Space to a moving picture.
    const auto shown = view.player().frame();
    timer.restart();
    view.togglePlay();
    runUntil([&] { return view.player().frame() != shown; }, 10000, "a moving picture");
    std::printf("Space to moving picture: %.0f ms (target under 150 ms)\n", msSince(timer));
    view.togglePlay();

    // A minute at rate 1 from 20 s before the first photo: a dissolve, the photo's slow zoom, the song.
    const MontageClipTiming timing = app::timeline::clipTiming(model);
    view.player().seek(std::max(0.0, timing.start(1).value_or(0) - 20));
    bench::wait(500);
    bench::playFor(view.player(), 60, "a minute across a dissolve, a photo and the song");

    // 60 card thumbnails against the frame grabber reading the same frames in turn.
    auto cards = view.strip()->cards();
    timer.restart();
    runUntil(
        [&] {
            return std::all_of(cards.begin(), cards.end(),
                               [](app::ClipCard* c) { return c->hasThumbnail(); });
        },
        120000, "the card pictures");
    const double cardsMs = msSince(timer) + firstFrame; // the cards started loading with the view
    timer.restart();
    for (const auto& clip : model.timeline())
        if (model.item(clip.sourceID)) (void)app::AppModel::thumbnail(*ride, clip.start + 1);
    const double grabber = msSince(timer);
    stalls.skip();
    std::printf("%zu card thumbnails: at most %.0f ms; frame grabber in turn %.0f ms (target under 1.5×)\n",
                cards.size(), cardsMs, grabber);

    // A reorder: what it costs the main thread, and until the new montage shows.
    const auto before = view.built();
    timer.restart();
    model.moveClip(model.timeline().front().id, int64_t{5});
    QCoreApplication::processEvents();
    const double reorderMain = msSince(timer);
    runUntil([&] { return view.built() != before; }, 60000, "the reordered montage");
    std::printf("reorder: %.1f ms on the main thread (target under 20 ms); new montage after %.0f ms "
                "(target under 250 + 1.5 × %.0f ms); thumbnails reloaded: %d\n",
                reorderMain, msSince(timer), libraryBuild,
                std::accumulate(cards.begin(), cards.end(), 0,
                                [](int n, app::ClipCard* c) { return n + c->thumbnailLoads() - 1; }));

    // Card picks (and --select-clip, the same seek): each picked clip's first frame, against
    // ffmpeg's seek and decode of that frame of the source file; then inside transitions.
    const auto sourceTime = [&](double rideSeconds) { return std::fmod(rideSeconds, options.duration); };
    std::vector<double> picks, pickPeers, inside, insidePeers;
    const MontageClipTiming reordered = app::timeline::clipTiming(model);
    for (size_t i = 3; i < model.timeline().size(); i += 5) {
        const app::TimelineClip clip = model.timeline()[i];
        if (!model.item(clip.sourceID)) continue;
        const auto frame = view.player().frame();
        timer.restart();
        view.pick(clip.id);
        runUntil([&] { return view.player().frame() != frame; }, 10000, "a picked card");
        picks.push_back(msSince(timer));
        pickPeers.push_back(bench::ffmpegSeekAndDecode(files.front(), sourceTime(clip.start)));
        stalls.skip(); // before the next wait lets the timer count the peer's run as a stall
        // Half a second into the dissolve that brings this clip in.
        inside.push_back(seekTime(view, reordered.start(i).value_or(0) + 0.5));
        insidePeers.push_back(bench::ffmpegSeekAndDecode(files.front(), sourceTime(clip.start + 0.5)));
        stalls.skip();
    }
    std::printf(
        "card pick seeks: p95 %.0f ms of %zu; ffmpeg seek and decode p95 %.0f ms (target within 1.2×; "
        "ffmpeg's figure includes starting its process)\n",
        percentile95(picks), picks.size(), percentile95(pickPeers));
    std::printf("seeks inside a transition: p95 %.0f ms; ffmpeg p95 %.0f ms (target within 2×)\n",
                percentile95(inside), percentile95(insidePeers));

    // A crop drag on the paused frame: each step's frame on screen, without a build.
    view.pick(model.timeline()[4].id);
    view.setCropping(true);
    bench::wait(500);
    const auto selected = view.selectedLane();
    const auto cropBuilt = view.built();
    std::vector<double> crops;
    for (int i = 1; selected && i <= 20; ++i) {
        const auto frame = view.player().frame();
        timer.restart();
        view.setFraming(int(selected->index), Framing{0.02 * i, 0, 1.5});
        runUntil([&] { return view.player().frame() != frame; }, 2000, "a cropped frame");
        crops.push_back(msSince(timer));
        bench::wait(40);
    }
    bench::wait(500);
    std::printf("crop drag: p95 %.1f ms to the frame (target under 33 ms); rebuilt: %s\n",
                percentile95(crops), view.built() == cropBuilt ? "no" : "yes");
    view.setCropping(false);
    std::printf("main thread's longest stall: %.0f ms (target under 50 ms)\n", stalls.longest);

    // Export: the first clips and a photo, through the sheet and by the library's exporter.
    const size_t exportClips =
        qEnvironmentVariableIsSet("VEXA_BENCH_EXPORT_CLIPS")
            ? size_t(std::max(1, qEnvironmentVariable("VEXA_BENCH_EXPORT_CLIPS").toInt()))
            : 3;
    while (model.timeline().size() > exportClips + 1)
        model.deleteClip(model.timeline().back().id);
    const ExportPreset full = ExportPreset::defaultPreset();
    const CompositionFactory::MontageRequest fullRequest =
        model.montageRecipe().request(full, double(full.width), double(full.height));
    const BuiltComposition exported = CompositionFactory::montage(fullRequest);
    const double frames = exported.duration * exported.frameRate;
    std::printf("export: %zu clips, %.0f s at %lldx%lld, %.0f fps\n", model.timeline().size(),
                exported.duration, static_cast<long long>(full.width), static_cast<long long>(full.height),
                exported.frameRate);
    const auto byLibrary = [&](const char* name) {
        const vexa::test::Timing timing =
            vexa::test::timed([&] { Exporter::exportMovie(exported, full, folder.path() / name); });
        stalls.skip();
        vexa::test::printExportTiming("library exporter:", timing, frames);
        return timing;
    };
    // Library, sheet, sheet, library: the machine's speed drifts over minutes (the library's
    // own export has taken 57-73 ms of CPU a frame on one machine), and in this order a
    // drift weighs on both sides alike.
    const vexa::test::Timing libraryFirst = byLibrary("library.mp4");
    bench::wait(1000);
    view.showExport();
    auto* const sheet = view.findChild<app::ExportSheet*>();
    const auto bySheet = [&] {
        bool succeeded = false;
        const vexa::test::Timing timing = vexa::test::timed([&] {
            sheet->start();
            runUntil([&] { return sheet->job() && !sheet->job()->isRunning(); }, 3'600'000, "the export");
            succeeded = sheet->job() && sheet->job()->state() == app::Job::State::succeeded;
        });
        vexa::test::printExportTiming("export through the sheet:", timing, frames);
        if (!succeeded) std::printf("the sheet's export failed\n");
        return timing;
    };
    const vexa::test::Timing sheetFirst = bySheet();
    const vexa::test::Timing sheetSecond = bySheet();
    const vexa::test::Timing librarySecond = byLibrary("library-again.mp4");
    std::printf("sheet vs exporter: %+.1f %% over the four (target at most +5 %%)\n",
                100 * ((sheetFirst.wall + sheetSecond.wall) / (libraryFirst.wall + librarySecond.wall) - 1));
    std::printf("main thread's longest stall, export included: %.0f ms (target under 50 ms)\n",
                stalls.longest);
    return 0;
}
