// Building each composition (not rendering it) for a 1-hour ride; target
// under 200 ms each. Building reads no frames, so the ride's four 15-minute
// chapters are written small and cheap (64 × 36 at 1 fps, with sound); what
// the builders work through is the data: the first hour of a real bike
// computer's ride (Garmin Edge 500 fixture) as the ride's GPS and activity,
// and the cycling widgets at 1920 × 1080, the route map on its plain panel
// (no tile server). The comparison's second rider is the same ride a minute
// behind, aligned by route before timing.
//
// Usage: bench_composition_build [repeats=5]
#include "Align/RouteAligner.h"
#include "Audio/MusicBed.h"
#include "Render/CompareComposition.h"
#include "Render/MontageComposition.h"
#include "Render/PlainComposition.h"
#include "Render/SingleComposition.h"
#include "support/ActivityRide.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"
#include "support/TestPhotos.h"
#include "support/TestSongs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vexa;

namespace {

constexpr double target = 200; // ms
constexpr int chapters = 4;
constexpr int chapterSeconds = 900;

std::vector<std::filesystem::path> writeHour(const test::TemporaryFolder& folder) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i <= chapters; ++i) {
        test::TestMovie movie;
        movie.width = 64;
        movie.height = 36;
        movie.frameDuration = {1, 1};
        movie.frameCount = chapterSeconds;
        movie.audio = true;
        movie.audioSampleRate = 16000;
        movie.audioChannels = 1;
        files.push_back(folder / ("GX0" + std::to_string(i) + "0001.MP4"));
        test::writeTestMovie(files.back(), movie);
    }
    return files;
}

// Builds once untimed (first uses write the filler and warm caches), then
// `repeats` times; prints the median and the slowest against the target.
bool measure(const char* what, int repeats, const std::function<void()>& build) {
    using Clock = std::chrono::steady_clock;
    build();
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        build();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const bool met = times.back() < target;
    std::printf("%-58s median %8.3f ms  slowest %8.3f ms  (target < %.0f ms)%s\n", what, median, times.back(),
                target, met ? "" : "  MISSED");
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char** argv) {
    const int repeats = std::max(argc > 1 ? std::atoi(argv[1]) : 5, 1);
    test::TemporaryFolder folder;
    std::printf("writing the 1-hour ride; %u hardware threads\n", std::thread::hardware_concurrency());
    std::fflush(stdout);
    const auto files = writeHour(folder);
    const auto ride = test::activityRide(files, 60);
    const auto behind = test::activityRide(files, 0); // a minute behind: passes the ride's start at 60 s

    OverlayConfig overlay;
    overlay.widgets = presetWidgets(WidgetPreset::cycling);
    const image::Size full{1920, 1080};

    std::vector<std::shared_ptr<const Photo>> photos;
    for (const char* name : {"one.jpg", "two.jpg"}) {
        test::writePhoto(folder / name, test::PhotoFormat::jpeg, 640, 480);
        photos.push_back(Photo::load(folder / name));
    }
    test::writeSound(folder / "song.m4a", test::drumSong({.seconds = 180}));
    const auto song = std::make_shared<const MusicBed>(MusicBed::load(folder / "song.m4a"));

    // A minute of every minute of the hour, 1 s dissolves, a slow-zoom photo after the 20th and 40th.
    std::vector<MontageSegment> segments;
    const ClipTransition dissolve = ClipTransition::make(TransitionKind::dissolve, 1);
    for (int minute = 0; minute < 59; ++minute) {
        segments.emplace_back(ride, minute * 60.0, minute * 60.0 + 60, Framing::centered(),
                              ImageAdjustments(), dissolve);
        if (minute == 20 || minute == 40)
            segments.emplace_back(photos[minute / 40], 5, Framing::centered(), true, ImageAdjustments(),
                                  dissolve);
    }

    CompositionFactory::CompareRequest compare;
    compare.a = ride;
    compare.b = behind;
    compare.alignment = RouteAligner::align(*ride->series(), {0, ride->duration() - 120}, *behind->series(),
                                            std::nullopt, std::nullopt, 50);
    compare.overlay = overlay;
    compare.overlay.widgets.insert(WidgetKind::gap);
    compare.renderSize = full;
    compare.names = {"Anna", "Ben"};

    std::printf("ride: %.0f s in %d chapters, %zu GPS points; montage: %zu entries\n", ride->duration(),
                chapters, ride->telemetry().gps.size(), segments.size());
    bool met = true;
    met &= measure("plain ride", repeats, [&] { CompositionFactory::plain(*ride); });
    const CompositionFactory::SingleRequest wholeHour{
        .ride = ride, .duration = ride->duration(), .overlay = overlay, .renderSize = full, .maxFPS = 30};
    met &= measure("single ride, whole hour for export at 1920x1080", repeats,
                   [&] { CompositionFactory::single(wholeHour); });
    const CompositionFactory::SingleRequest preview{.ride = ride,
                                                    .start = 1200,
                                                    .duration = 600,
                                                    .overlay = overlay,
                                                    .renderSize = {1280, 720},
                                                    .maxFPS = 30,
                                                    .playback = ClosedRange{0, ride->duration()}};
    met &= measure("single ride, preview of the hour, In-Out 10 min, 1280x720", repeats,
                   [&] { CompositionFactory::single(preview); });
    CompositionFactory::MontageRequest montage{.segments = segments,
                                               .overlay = overlay,
                                               .renderSize = full,
                                               .maxFPS = 30,
                                               .startFade = 1,
                                               .endFade = 1,
                                               .music = song};
    met &= measure("montage, 59 one-minute clips + 2 photos, music", repeats,
                   [&] { CompositionFactory::montage(montage); });
    montage.metrics = MontageMetrics::sinceRideStart;
    met &= measure("montage, same, figures since ride start", repeats,
                   [&] { CompositionFactory::montage(montage); });
    met &= measure("comparison, race, side by side", repeats, [&] { CompositionFactory::compare(compare); });
    compare.mode = CompareMode::positionLocked;
    compare.layout = CompareLayout::stacked;
    compare.renderSize = {1080, 1920};
    met &= measure("comparison, position-locked, stacked", repeats,
                   [&] { CompositionFactory::compare(compare); });
    return met ? 0 : 1;
}
