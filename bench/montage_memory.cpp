// Peak resident memory of a 4K montage export with 60 clips against one with
// 6, each export in a process of its own. Target: 60 clips at most 1.2 times
// the memory of 6. What may grow with the clips is what each clip keeps (its
// overlay's widget faces, route drawing and data, at 4K), not what each frame
// costs, so both exports cut the same stretch of timeline, at 5 frames a
// second: 60 clips of `seconds` each (one-minute clips in the full form:
// `60`) or 6 clips ten times as long. The encoder then holds the same queue
// of 4K pictures in both; with fewer frames in the 6-clip export its queue
// would not fill, and the figure would count the difference as growth.
//
// Usage: bench_montage_memory [seconds=1]
//        bench_montage_memory --export CLIPS SECONDS INPUT OUTPUT   (one export; prints its peak)
#include "Render/Exporter.h"
#include "Render/MontageComposition.h"
#include "platform/format/FixedNumber.h"
#include "support/ActivityRide.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace vexa;

namespace {

// Resident memory of this process now, in MB.
double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Peak resident memory of this process, in MB.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024; // kilobytes on Linux
}

int exportMontage(int clips, double seconds, const std::filesystem::path& input,
                  const std::filesystem::path& output) {
    const auto ride = test::activityRide({input}, 1200);
    std::vector<MontageSegment> segments;
    const ClipTransition dissolve = ClipTransition::make(TransitionKind::dissolve, seconds / 4);
    const double spacing = (ride->duration() - seconds) / clips;
    for (int k = 0; k < clips; ++k)
        segments.emplace_back(ride, k * spacing, k * spacing + seconds, Framing::centered(),
                              ImageAdjustments(), k % 2 ? dissolve : ClipTransition::cut);
    OverlayConfig overlay;
    overlay.widgets = presetWidgets(WidgetPreset::cycling);
    const BuiltComposition montage = CompositionFactory::montage(
        {.segments = segments, .overlay = overlay, .renderSize = {3840, 2160}, .maxFPS = 5});
    const double built = residentMegabytes();
    ExportPreset preset = ExportPreset::defaultPreset();
    preset.width = 3840;
    preset.height = 2160;
    Exporter::exportMovie(montage, preset, output);
    std::printf("%.1f %.1f\n", peakMegabytes(), built);
    return 0;
}

struct Memory {
    double peak = 0;  // MB
    double built = 0; // MB resident once the montage was built
};

// What one export in a child process held.
Memory childMemory(const char* self, int clips, double seconds, const std::filesystem::path& input,
                   const std::filesystem::path& output) {
    const std::string command = std::string(self) + " --export " + std::to_string(clips) + " " +
                                format::fixed(seconds, 3) + " " + input.string() + " " + output.string();
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    Memory memory;
    if (!pipe || std::fscanf(pipe.get(), "%lf %lf", &memory.peak, &memory.built) != 2) {
        std::fprintf(stderr, "the export of %d clips failed\n", clips);
        std::exit(2);
    }
    return memory;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--export")
        return exportMontage(std::atoi(argv[2]), std::atof(argv[3]), argv[4], argv[5]);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1;
    test::TemporaryFolder folder;
    const auto input = folder / "ride.mp4";
    const double sixSeconds = 10 * seconds; // the same timeline in 6 clips
    const int sourceSeconds = static_cast<int>(60 * seconds + 2);
    test::run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" +
              std::to_string(sourceSeconds) +
              " -c:v libx264 -preset ultrafast -b:v 8M -g 60 -pix_fmt yuv420p " + input.string());
    std::printf("4K montages of one 1080p ride with the cycling widgets, 5 fps, x264 medium: 6 clips of "
                "%s s against 60 of %s s\n",
                format::fixed(sixSeconds, 2).c_str(), format::fixed(seconds, 2).c_str());
    const Memory six = childMemory(argv[0], 6, sixSeconds, input, folder / "six.mp4");
    const Memory sixty = childMemory(argv[0], 60, seconds, input, folder / "sixty.mp4");
    std::printf("resident once built: 6 clips %.0f MB, 60 clips %.0f MB\n", six.built, sixty.built);
    const double ratio = sixty.peak / six.peak;
    const bool met = ratio <= 1.2;
    std::printf("peak resident memory: 6 clips %.0f MB, 60 clips %.0f MB: %.2fx (target <= 1.2x)%s\n",
                six.peak, sixty.peak, ratio, met ? "" : "  MISSED");
    return met ? 0 : 1;
}
