// Compare workspace figures on two 1080p60 rides with sound, previewed at
// 1280 × 720 side by side with the default widgets and ride A's sound: frames
// dropped and CPU per frame over a minute of playback, a crop drag's frame on
// screen, a rename in the preview, both marking players playing together, their
// one-second and frame steps, and the main thread's longest wait through it all.
//
// The rides are VEXA_BENCH_SECONDS long (default 75), as writing ten minutes of
// 1080p60 costs many minutes; playback covers 60 s of them.

#include "app/Compare/CompareView.h"
#include "app/Compare/MarkPlayer.h"
#include "app/Compare/MarkingPanel.h"
#include "app/Core/AppModel.h"
#include "app/Edit/PreviewPlayer.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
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

std::shared_ptr<const Ride> writeRide(const std::filesystem::path& file, int seconds, double tone) {
    test::TestMovie movie;
    movie.width = 1920;
    movie.height = 1080;
    movie.frameDuration = {1, 60};
    movie.frameCount = seconds * 60;
    movie.keyframeInterval = 60;
    movie.detailed = true;
    movie.crf = 23;
    movie.audio = true;
    movie.toneHz = tone;
    test::writeTestMovie(file, movie);
    return Ride::load({file});
}

// Plays `player` for `seconds` and prints its frames, drops and the process's CPU per frame.
void playFor(app::PreviewPlayer& player, double seconds, const char* what) {
    const auto before = player.player().statistics();
    player.play();
    const test::Timing timing = test::timed([&] { QTest::qWait(static_cast<int>(seconds * 1000)); });
    player.pause();
    const auto after = player.player().statistics();
    const auto shown = after.framesPresented - before.framesPresented;
    std::printf("%s: %lld frames shown in %.0f s, %lld dropped (target 0); CPU %.2f ms a frame\n", what,
                static_cast<long long>(shown), timing.wall,
                static_cast<long long>(after.framesDropped - before.framesDropped),
                shown > 0 ? timing.cpu * 1000 / static_cast<double>(shown) : 0.0);
}

double percentile95(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("VEXA_BENCH_SECONDS")
                            ? qEnvironmentVariable("VEXA_BENCH_SECONDS").toInt()
                            : 75;
    const double playSeconds = std::min(60.0, seconds - 5.0);
    std::printf("app_compare: %u hardware threads, rides of %d s\n", std::thread::hardware_concurrency(),
                seconds);

    test::TemporaryFolder folder;
    const auto rideA = writeRide(folder.path() / "a.mp4", seconds, 440);
    const auto rideB = writeRide(folder.path() / "b.mp4", seconds, 660);
    app::AppModel model;
    auto* a = new app::RideItem(rideA, &model);
    auto* b = new app::RideItem(rideB, &model);
    model.setRides({a, b});
    model.setCompareAID(a->id());
    model.setCompareBID(b->id());
    model.setCompareLayout(app::LayoutChoice::sideBySide);
    // The rides carry no GPS: lined up by a mark at their starts.
    const RideAlignment alignment =
        RideAlignment::manual({SyncMark(0.5, 0.5)}, {0, static_cast<double>(seconds)}, seconds);
    app::compare::CompareSession::Align align = [alignment]() -> app::AppModel::AlignmentJob {
        return [alignment](std::stop_token) { return alignment; };
    };

    StallWatch stalls;
    app::CompareView view(model, nullptr, align);
    view.resize(1920, 1080);
    view.show();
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
        QTest::qWait(40);
    }
    std::printf("crop drag: p95 %.1f ms to the frame (target under 33 ms); rebuilt: %s\n",
                percentile95(crops), view.session().built() == built ? "no" : "yes");

    // A rename: until the preview shows it, at the same playing time.
    const double before = view.player().time();
    QElapsedTimer timer;
    timer.start();
    model.setNameA("Ann");
    runUntil([&] { return view.session().built() != built; }, 10000, "the renamed preview");
    const auto renamed = view.player().frame();
    runUntil([&] { return view.player().frame() != renamed; }, 10000, "its frame");
    std::printf("rename in the preview: %.0f ms (target under 350 ms), time %.2f s before, %.2f s after\n",
                msSince(timer), before, view.player().time());

    // Marking: both players together, then their steps.
    model.setCompareSync(RideAlignment::Method::manual);
    model.setCompareMarking(true);
    app::MarkingPanel* panel = view.markingPanel();
    runUntil([&] { return panel->player(0).hasItem() && panel->player(1).hasItem(); }, 60000,
             "the marking players");
    QTest::qWait(500);
    const auto statsB = panel->player(1).player().statistics();
    panel->player(1).play();
    playFor(panel->player(0), playSeconds, "marking, ride A beside ride B");
    std::printf(
        "marking, ride B: %lld frames dropped (target 0)\n",
        static_cast<long long>(panel->player(1).player().statistics().framesDropped - statsB.framesDropped));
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
    std::printf("marking steps (±1 s and frames): p95 %.1f ms to the frame\n", percentile95(steps));
    std::printf("main thread's longest stall: %.0f ms (target under 50 ms)\n", stalls.longest);
    return 0;
}
