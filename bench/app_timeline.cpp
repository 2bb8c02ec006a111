// Timeline workspace figures on 60 one-minute clips of a 1080p60 ride with the
// cycling widgets, 1-s dissolves, two slow-zoom photos and a song, previewed at
// 1280 × 720: choosing Timeline to the first frame against the library's build of
// the same montage, Space to a moving picture, a reorder's cost on the main thread
// and its new montage, 60 card thumbnails against the frame grabber reading the
// same frames one after another, card-pick seeks, and the main thread's longest
// wait through all of it.
//
// The ride is a two-minute file (VEXA_BENCH_MINUTES sets it) repeated as chapters
// to an hour, as writing an hour of 1080p60 costs minutes.

#include "Render/MontageComposition.h"
#include "app/Core/AppModel.h"
#include "app/Edit/PreviewPlayer.h"
#include "app/Edit/PreviewSize.h"
#include "app/Timeline/ClipCard.h"
#include "app/Timeline/TimelinePlayback.h"
#include "app/Timeline/TimelineStrip.h"
#include "app/Timeline/TimelineView.h"
#include "bench/support/BenchFootage.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"
#include "support/TestSongs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <thread>

using namespace vexa;

namespace {

double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The main thread's longest stall: the largest spacing of a 2 ms timer's ticks.
struct StallWatch {
    QTimer ticks;
    QElapsedTimer clock;
    double last = 0;
    double longest = 0;

    StallWatch() {
        QObject::connect(&ticks, &QTimer::timeout, [this] {
            const double now = msSince(clock);
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        ticks.start(2);
    }
};

bool runUntil(const std::function<bool()>& done, int milliseconds, const char* what) {
    if (QTest::qWaitFor(done, milliseconds)) return true;
    std::printf("gave up waiting for %s\n", what);
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const double minutes = bench::footageMinutes();
    std::printf("app_timeline: %u hardware threads\n", std::thread::hardware_concurrency());

    test::TemporaryFolder folder;
    const test::CameraClipOptions options = bench::footageOptions(minutes);
    const auto files = test::writeCameraClip(folder.path(), options);
    const int repeats = std::max(1, static_cast<int>(std::ceil(3600 / options.duration)));
    const auto ride =
        Ride::load(std::vector<std::filesystem::path>(static_cast<size_t>(repeats), files.front()));
    test::writePhoto(folder.path() / "a.jpg", test::PhotoFormat::jpeg, 4000, 3000);
    test::writePhoto(folder.path() / "b.jpg", test::PhotoFormat::jpeg, 3000, 4000);
    test::DrumSong drums;
    drums.seconds = 240;
    test::writeSound(folder.path() / "song.m4a", test::drumSong(drums));

    app::AppModel model;
    auto* item = new app::RideItem(ride, &model);
    model.setRides({item});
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
    for (int i = 0; i < 60; ++i) {
        if (i == 20 || i == 40) model.addToTimeline(*model.photos()[i / 20 - 1]);
        item->setClip({i * 59.0, i * 59.0 + 60});
        model.addToTimeline(*item, false);
    }
    model.setSelectedClipID(std::nullopt);
    std::printf("montage: %zu clips, %.0f s\n", model.timeline().size(),
                app::timeline::clipTiming(model).duration);

    // The library alone, building the same montage at preview size.
    const ExportPreset preset = app::previewPreset(model.presetID());
    const QSize size = app::previewRenderSize(preset.width, preset.height);
    CompositionFactory::MontageRequest request{
        .segments = model.segments(size.width(), size.height()),
        .overlay = model.overlay(),
        .renderSize = {double(size.width()), double(size.height())},
        .maxFPS = preset.maxFPS,
        .safeInsets = preset.safeInsets,
        .music = std::make_shared<const MusicBed>(*model.music()),
        .musicSettings = model.musicSettings(),
    };
    QElapsedTimer timer;
    timer.start();
    (void)CompositionFactory::montage(request);
    const double libraryBuild = msSince(timer);
    std::printf("library montage build at 1280x720: %.0f ms\n", libraryBuild);

    // Choosing Timeline: the view is made and shown, until its first frame.
    StallWatch stalls;
    timer.restart();
    app::TimelineView view(model);
    view.resize(1920, 1080);
    view.show();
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
    QTest::qWait(2000);
    view.togglePlay();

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

    // Card picks: the seek to each picked clip's first frame.
    std::vector<double> picks;
    for (size_t i = 0; i < model.timeline().size(); i += 6) {
        const auto frame = view.player().frame();
        timer.restart();
        view.pick(model.timeline()[i].id);
        runUntil([&] { return view.player().frame() != frame; }, 10000, "a picked card");
        picks.push_back(msSince(timer));
    }
    std::sort(picks.begin(), picks.end());
    std::printf("card pick seeks: median %.0f ms, worst %.0f ms of %zu\n", picks[picks.size() / 2],
                picks.back(), picks.size());
    std::printf("main thread's longest stall: %.0f ms (target under 50 ms)\n", stalls.longest);
    return 0;
}
