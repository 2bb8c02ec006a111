// A montage export against Debian's ffmpeg transcoding the same total length,
// in the same run, at the same encoder settings (x264 medium, High, 8 Mbit/s,
// key frames every 60, AAC at the preset's bitrate). Target: at least 80 % of
// ffmpeg's speed.
//
// The montage: eight 8-second clips of a 1080p30 ride with sound (synthetic
// H.264 with grain, carrying a real bike computer's ride, so the cycling
// widgets draw live figures), two 4032 × 3024 photos of 4 s with slow zoom,
// 1 s dissolves at every cut, a 1 s fade in and out, and a song shorter than
// the montage under the rides' sound, which is ducked and comes back after it.
// With --breakdown the same montage is also exported without its overlays,
// with ride clips in place of the photos, and once more as it was, to show
// what each costs and what the first export of a process pays.
//
// Usage: bench_montage_export [--breakdown]
#include "Audio/MusicBed.h"
#include "Render/Exporter.h"
#include "Render/MontageComposition.h"
#include "platform/format/FixedNumber.h"
#include "support/ActivityRide.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/RenderLoad.h"
#include "support/TestPhotos.h"
#include "support/TestSongs.h"

#include <cstdio>
#include <string>

using namespace vexa;

namespace {

using test::run;
using test::timed;
using test::Timing;

constexpr int clips = 8;
constexpr double clipSeconds = 8;
constexpr double photoSeconds = 4;
constexpr int64_t bitrate = 8'000'000;

// Photos after the third and sixth clips; without photos, ride clips of the same length.
std::vector<MontageSegment> timeline(const std::shared_ptr<const Ride>& ride,
                                     const std::vector<std::shared_ptr<const Photo>>& photos) {
    const ClipTransition dissolve = ClipTransition::make(TransitionKind::dissolve, 1);
    std::vector<MontageSegment> segments;
    for (int k = 0; k < clips; ++k) {
        segments.emplace_back(ride, k * clipSeconds, (k + 1) * clipSeconds, Framing::centered(),
                              ImageAdjustments(), dissolve);
        if (k != 2 && k != 5) continue;
        if (photos.empty())
            segments.emplace_back(ride, k * clipSeconds, k * clipSeconds + photoSeconds, Framing::centered(),
                                  ImageAdjustments(), dissolve);
        else
            segments.emplace_back(photos[k / 5], photoSeconds, Framing::centered(), true, ImageAdjustments(),
                                  dissolve);
    }
    return segments;
}

} // namespace

int main(int argc, char** argv) {
    const bool breakdown = argc > 1 && std::string(argv[1]) == "--breakdown";
    test::TemporaryFolder folder;
    const auto input = folder / "ride.mp4";
    const int sourceSeconds = static_cast<int>(clips * clipSeconds);
    test::printExportInput(1, sourceSeconds, bitrate, true);
    run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" +
        std::to_string(sourceSeconds) +
        " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(sourceSeconds) +
        " -vf noise=alls=12:allf=t -c:v libx264 -preset veryfast -b:v 12M -g 60 -pix_fmt yuv420p -c:a aac " +
        input.string());
    const auto ride = test::activityRide({input}, 1200);

    std::vector<std::shared_ptr<const Photo>> photos;
    for (const char* name : {"one.jpg", "two.jpg"}) {
        test::writePhoto(folder / name, test::PhotoFormat::jpeg, 4032, 3024);
        photos.push_back(Photo::load(folder / name));
    }
    test::writeSound(folder / "song.m4a", test::drumSong({.seconds = 45}));
    const auto song = std::make_shared<const MusicBed>(MusicBed::load(folder / "song.m4a"));

    OverlayConfig overlay;
    overlay.widgets = presetWidgets(WidgetPreset::cycling);
    const auto build = [&](const OverlayConfig& shown,
                           const std::vector<std::shared_ptr<const Photo>>& stills) {
        return CompositionFactory::montage({.segments = timeline(ride, stills),
                                            .overlay = shown,
                                            .renderSize = {1920, 1080},
                                            .maxFPS = 30,
                                            .startFade = 1,
                                            .endFade = 1,
                                            .music = song});
    };
    const BuiltComposition montage = build(overlay, photos);
    const double seconds = montage.duration;
    const double frames = seconds * 30;
    std::printf("montage: %zu entries, %.1f s (%.0f frames), %zu widgets on a ride clip\n",
                montage.lanes.size(), seconds, frames, montage.widgets.front().items.size());
    std::fflush(stdout);

    ExportPreset preset = ExportPreset::defaultPreset();
    preset.videoBitrate = bitrate;
    const Timing plain = timed([&] {
        run("ffmpeg -hide_banner -loglevel error -y -i " + input.string() + " -t " +
            format::fixed(seconds, 3) + " -c:v libx264 -profile:v high -b:v " + std::to_string(bitrate) +
            " -preset medium -g 60 -c:a aac -b:a " + std::to_string(preset.audioBitrate) + " " +
            (folder / "plain.mp4").string());
    });
    test::printExportTiming("ffmpeg plain transcode, same length:", plain, frames);
    const Timing ours = timed([&] { Exporter::exportMovie(montage, preset, folder / "montage.mp4"); });
    test::printExportTiming("montage export:", ours, frames);
    const bool met = test::printAgainstFfmpeg(plain, ours, 0.8);
    if (breakdown) {
        OverlayConfig bare = overlay;
        bare.widgets.clear();
        const Timing withoutOverlays =
            timed([&] { Exporter::exportMovie(build(bare, photos), preset, folder / "bare.mp4"); });
        test::printExportTiming("montage export without overlays:", withoutOverlays, frames);
        const Timing withoutPhotos =
            timed([&] { Exporter::exportMovie(build(overlay, {}), preset, folder / "rides.mp4"); });
        test::printExportTiming("montage export, clips in place of photos:", withoutPhotos, frames);
        // Again, in a process whose frame buffers and caches are already warm.
        const Timing again = timed([&] { Exporter::exportMovie(montage, preset, folder / "again.mp4"); });
        test::printExportTiming("montage export, second time:", again, frames);
        std::printf(
            "without overlays %.1f %%, clips in place of photos %.1f %%, second time %.1f %% of ffmpeg\n",
            100 * plain.wall / withoutOverlays.wall, 100 * plain.wall / withoutPhotos.wall,
            100 * plain.wall / again.wall);
    }
    return met ? 0 : 1;
}
