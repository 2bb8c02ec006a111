// Lists every sensor stream of a synthesised one-hour ride and builds its
// camera lanes. Target: under 150 ms on one core.
#include "Lanes/CameraLanes.h"
#include "Telemetry/SensorData.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>

namespace {

struct Run {
    double ms = 1e9;
    size_t streams = 0, rows = 0, lanes = 0;
};

Run fastestOf(int runs, const std::filesystem::path& file) {
    using Clock = std::chrono::steady_clock;
    Run best;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const vexa::SensorData data = vexa::SensorData::read(file);
        const auto lanes = vexa::DataLanes::make(data);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (ms < best.ms) {
            best = {ms, data.streams.size(), 0, lanes.size()};
            for (const auto& s : data.streams)
                best.rows += s.count();
        }
    }
    return best;
}

} // namespace

int main() {
    vexa::test::TemporaryFolder folder;
    vexa::test::CameraClipOptions options;
    options.video = false;
    options.duration = 3600;
    options.leanDegrees = [](double t) { return 30 * std::sin(t / 7); };
    const auto files = vexa::test::writeCameraClip(folder.path(), options);

    // Fresh pages: this machine's first touch of newly mapped memory is slow,
    // and an hour of rows is tens of megabytes.
    const Run cold = fastestOf(3, files.front());
    // Warm heap: the allocator keeps its memory between runs, as an
    // application reading ride after ride does.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const Run warm = fastestOf(5, files.front());
    std::printf("sensor streams + camera lanes, one-hour ride (%zu streams, %zu rows, %zu lanes):\n",
                warm.streams, warm.rows, warm.lanes);
    std::printf("  warm heap: %.1f ms (fastest of 5; target < 150 ms on one core)\n", warm.ms);
    std::printf("  fresh pages: %.1f ms\n", cold.ms);
    return 0;
}
