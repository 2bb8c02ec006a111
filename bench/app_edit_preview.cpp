// Edit workspace figures on a 1080p60 camera ride at preview size 1280 × 720 with the
// cycling widgets and a look: playback at rate 1 with sound through a paced device on
// the cores the process may use (hold it to two with taskset to see it keep time:
// frames shown and skipped, the longest gap between shown frames, the sound's
// underruns, CPU a composed frame beside ffmpeg decoding and scaling the same file to
// 1280 × 720 BGRA on the same cores, then the same playback with every colour stage
// on), exact seeks against the ffmpeg
// command line seeking and decoding the same frames in the same run, a colour and a
// crop change on a paused frame, the filmstrip of a one-hour ride, and the longest
// gap of the main thread's event loop during builds, seeks and filmstrip loads.
//
// Writing ten minutes of 1080p60 costs minutes, so the ride is two minutes long
// (VEXA_BENCH_MINUTES sets it); the one-hour ride is that file repeated as chapters.

#include "Render/SingleComposition.h"
#include "app/Edit/EditBuildKey.h"
#include "app/Preview/FilmstripCache.h"
#include "app/Preview/PreviewBuilder.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/PreviewSize.h"
#include "app/Preview/TrimGeometry.h"
#include "app/Window/VexaEditorApp.h"
#include "bench/support/BenchFootage.h"
#include "bench/support/DropCauses.h"
#include "bench/support/PacedAudioOutput.h"
#include "platform/media/Asset.h"
#include "platform/media/Player.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/RenderLoad.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <sched.h>
#include <thread>

using namespace vexa;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// The longest wait of the main thread's event loop between 2 ms ticks.
class GapMeter {
  public:
    GapMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = millisecondsSince(start_);
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        start_ = Clock::now();
        last_ = 0;
        longest_ = 0;
        timer_.start(2);
    }
    double stop() {
        timer_.stop();
        return longest_;
    }

  private:
    QTimer timer_;
    Clock::time_point start_;
    double last_ = 0, longest_ = 0;
};

// Runs the event loop until `done`; says so when it gives up.
template <typename Done> void waitFor(Done done, int milliseconds, const char* what) {
    if (!QTest::qWaitFor(done, milliseconds)) std::printf("timed out waiting for %s\n", what);
}

// Runs the event loop until the player's frame differs from `shown`, waking on the
// frameChanged signal a PlayerView repaints on rather than polling every 10 ms.
void waitForNewFrame(app::PreviewPlayer& player, const std::shared_ptr<const image::Image>& shown) {
    if (player.frame() != shown) return;
    QEventLoop loop;
    QObject::connect(&player, &app::PreviewPlayer::frameChanged, &loop, [&] {
        if (player.frame() != shown) loop.quit();
    });
    QTimer::singleShot(2000, &loop, [&] {
        std::printf("timed out waiting for a redraw\n");
        loop.quit();
    });
    loop.exec();
}

// A look of a few stages, as a user sets one.
ImageAdjustments everydayLook() {
    ImageAdjustments look;
    look.exposure = 0.2;
    look.contrast = 0.15;
    look.saturation = 0.1;
    look.vignette = 0.3;
    return look;
}

BuiltComposition preview(const std::shared_ptr<const Ride>& ride, const ImageAdjustments& look) {
    OverlayConfig overlay;
    overlay.widgets = presetWidgets(WidgetPreset::cycling);
    return CompositionFactory::single({.ride = ride,
                                       .start = 0,
                                       .duration = ride->duration(),
                                       .overlay = overlay,
                                       .renderSize = {1280, 720},
                                       .maxFPS = 60,
                                       .adjust = look,
                                       .playback = ClosedRange{0, ride->duration()}});
}

// Seconds of the ffmpeg command line seeking to `t` exactly and decoding that frame.
double ffmpegSeek(const std::filesystem::path& file, double t) {
    const auto start = Clock::now();
    QProcess::execute(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-ss"), QString::number(t, 'f', 3),
         QStringLiteral("-i"), QString::fromStdString(file.string()), QStringLiteral("-frames:v"),
         QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    return millisecondsSince(start);
}

// Counts the frames a player shows.
struct CountingSink final : media::FrameSink {
    std::atomic<int64_t> shown{0};
    void present(std::shared_ptr<const image::Image>, media::MediaTime) override { ++shown; }
};

// The cores this process may run on.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0
               ? CPU_COUNT(&set)
               : static_cast<int>(std::thread::hardware_concurrency());
}

// `item` with a tone under its whole length, from a small movie written into `folder`:
// the camera footage has no sound, and the player's sound is what keeps time.
std::shared_ptr<media::PlayerItem> withTone(const media::PlayerItem& item,
                                            const std::filesystem::path& folder) {
    const double seconds = item.endTime().seconds();
    vexa::test::TestMovie tone;
    tone.width = 64;
    tone.height = 64;
    tone.frameDuration = {1, 10};
    tone.frameCount = static_cast<int>(std::ceil(seconds * 10));
    tone.audio = true;
    const auto file = folder / "tone.mp4";
    vexa::test::writeTestMovie(file, tone);
    auto composition = std::make_shared<media::Composition>(*item.composition);
    const int32_t track = media::Asset::open(file)->firstTrack(media::MediaType::audio)->trackID;
    composition->addTrack(media::MediaType::audio)
        .insertTimeRange({media::MediaTime::zero(), item.endTime()}, file, track, media::MediaTime::zero());
    auto result = std::make_shared<media::PlayerItem>(item);
    result->composition = composition;
    return result;
}

// Plays `built` for `seconds` at rate 1 with sound through a device of 50 ms
// buffer, as a sound card's, and prints what was shown and heard; returns the
// CPU milliseconds a composed frame took.
double playBack(const BuiltComposition& built, const char* label, double seconds,
                const std::filesystem::path& folder) {
    CountingSink sink;
    bench::PacedAudioOutput sound(0.05);
    media::Player playback(sink, &sound);
    playback.replaceCurrentItem(withTone(built.makePlayerItem(), folder));
    waitFor([&] { return sink.shown > 0; }, 10000, "the first frame");
    const auto before = playback.statistics();
    const auto timing = vexa::test::timed([&] {
        playback.play();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        playback.pause();
    });
    const auto after = playback.statistics();
    const auto rendered = after.framesRendered - before.framesRendered;
    std::printf("playback %.0f s at rate 1 on %d cores%s%s: %lld frames shown, %lld skipped (target 0), "
                "longest gap %lld frame times (target at most 3), every %lld%s frame drawn at the end\n",
                seconds, usableCores(), *label ? " " : "", label,
                static_cast<long long>(after.framesPresented - before.framesPresented),
                static_cast<long long>(after.framesDropped - before.framesDropped),
                static_cast<long long>(after.longestGap), static_cast<long long>(after.stride),
                after.stride == 1 ? "st" : "th");
    bench::printDropCauses(before, after);
    std::printf("sound: %d underruns, %.0f ms dry, %.1f s played in %.1f s\n", sound.underruns(),
                1000 * sound.drySeconds(), sound.playedSeconds(), timing.wall);
    // What playback costs the machine: decoding and composing, on every thread.
    const double ours = 1000 * timing.cpu / static_cast<double>(std::max<int64_t>(rendered, 1));
    std::printf("playback CPU: %.2f cores busy, %.1f ms per composed frame; at most %lld frames ahead\n",
                timing.cpu / seconds, ours, static_cast<long long>(after.mostComposedAhead));
    return ours;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    const double minutes = bench::footageMinutes();
    std::printf("app_edit_preview: %u hardware threads, %d usable by this process\n",
                std::thread::hardware_concurrency(), usableCores());

    vexa::test::TemporaryFolder folder;
    const vexa::test::CameraClipOptions options = bench::footageOptions(minutes);
    auto writeStart = Clock::now();
    const auto files = vexa::test::writeCameraClip(folder.path(), options);
    std::printf("ride: %.0f s of 1080p60 written in %.1f s\n", options.duration,
                millisecondsSince(writeStart) / 1000);
    const auto ride = Ride::load(files);

    app::PreviewPlayer player(app::PreviewPlayer::Options{.sound = false});
    auto built = std::make_shared<BuiltComposition>(preview(ride, everydayLook()));
    player.replaceItem(std::make_shared<media::PlayerItem>(built->makePlayerItem()));
    waitFor([&] { return player.frame() != nullptr; }, 10000, "the first frame");

    const double playSeconds = std::min(60.0, ride->duration() - 1);
    const double composed = playBack(*built, "", playSeconds, folder.path());
    const int peerSeconds = static_cast<int>(playSeconds);
    const auto decoding = vexa::test::timed([&] {
        vexa::test::run("ffmpeg -nostdin -v error -t " + std::to_string(peerSeconds) + " -i '" +
                        files.front().string() + "' -vf scale=1280:720 -pix_fmt bgra -f null -");
    });
    const double peer = 1000 * decoding.cpu / (peerSeconds * 60);
    std::printf("ffmpeg decode and scale to 1280x720 BGRA: %.1f ms CPU a frame; ours %.2fx (target at most "
                "2.5x)\n",
                peer, composed / peer);
    playBack(preview(ride, vexa::test::everyColourStage(0.2)), "with every colour stage on", playSeconds,
             folder.path());

    // Exact seeks against ffmpeg on the same frames.
    GapMeter gaps;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(1, ride->duration() - 1);
    std::vector<double> ours, theirs;
    gaps.start();
    for (int i = 0; i < 30; ++i) {
        const double t = std::round(anywhere(random) * 60) / 60;
        const auto start = Clock::now();
        bool shown = false;
        player.seek(t, [&] { shown = true; });
        waitFor([&] { return shown; }, 10000, "a seek");
        ours.push_back(millisecondsSince(start));
    }
    const double seekGap = gaps.stop();
    for (int i = 0; i < 30; ++i)
        theirs.push_back(ffmpegSeek(files.front(), std::round(anywhere(random) * 60) / 60));
    const double ratio = percentile(ours, 0.95) / std::max(percentile(theirs, 0.95), 1e-9);
    std::printf(
        "exact seek p95: %.1f ms (median %.1f), ffmpeg seek and decode p95 %.1f ms (median %.1f): %.2f× "
        "(target under 1.2×)\n",
        percentile(ours, 0.95), percentile(ours, 0.5), percentile(theirs, 0.95), percentile(theirs, 0.5),
        ratio);

    // A colour and a crop change on a paused frame, until the new frame is there.
    std::vector<double> redraws;
    for (int i = 0; i < 20; ++i) {
        const auto frame = player.frame();
        const auto start = Clock::now();
        if (i % 2 == 0) {
            built->lanes.front().adjust->update([i](ImageAdjustments& a) { a.exposure = 0.05 * i; });
        } else {
            built->lanes.front().framing->setValue(Framing{0.1 * i / 20, 0, 1 + 0.05 * i});
        }
        player.redrawCurrentFrame();
        waitForNewFrame(player, frame);
        redraws.push_back(millisecondsSince(start));
        QTest::qWait(40); // past the throttle, so each change is drawn at once
    }
    std::printf("paused redraw after a colour or crop change: p95 %.1f ms, worst %.1f ms (target 33 ms)\n",
                percentile(redraws, 0.95), *std::max_element(redraws.begin(), redraws.end()));

    // The filmstrip of a one-hour ride: its visible tiles at a 900-point strip.
    const int repeats = std::max(1, static_cast<int>(std::ceil(3600 / ride->duration())));
    std::vector<std::filesystem::path> hour(static_cast<size_t>(repeats), files.front());
    const auto longRide = Ride::load(hour);
    app::FilmstripCache cache(longRide);
    const int tiles = app::TrimGeometry::tileCount(900, 56);
    const auto times = app::TrimGeometry::tileTimes({0, longRide->duration()}, tiles);
    gaps.start();
    const auto fillStart = Clock::now();
    cache.request(times, longRide->duration() / tiles / 2);
    waitFor([&] { return cache.pending().empty(); }, 30000, "the filmstrip");
    const double fill = millisecondsSince(fillStart);
    const double filmstripGap = gaps.stop();
    std::printf("filmstrip of a %.0f min ride: %d tiles filled in %.0f ms (target 1000 ms)\n",
                longRide->duration() / 60, tiles, fill);

    // Builds keyed by new overlays while the player runs.
    app::PreviewBuilder<app::BuildKey> builder;
    int installed = 0;
    QObject::connect(&builder, &app::PreviewRuns::built, [&] { ++installed; });
    gaps.start();
    for (int i = 0; i < 3; ++i) {
        app::BuildKey key{{}, 0, 10.0 + i, {}, "youtube-1080p"};
        builder.request(key, [ride](std::stop_token) { return preview(ride, everydayLook()); });
        waitFor([&] { return installed == i + 1; }, 30000, "a build");
    }
    const double buildGap = gaps.stop();
    std::printf("longest main-thread gap: builds %.1f ms, seeks %.1f ms, filmstrip %.1f ms (target 50 ms)\n",
                buildGap, seekGap, filmstripGap);
    return 0;
}
