// Camera telemetry of a one-hour ride: extraction from the movie's metadata
// track (3600 samples, GPS5 at 18 Hz, ACCL and GYRO at 200 Hz) and the 10 Hz
// series built from it. Target: extraction under 100 ms on one core, with the
// heap never holding more than twice the decoded values.
#include "Telemetry/CameraTelemetry.h"
#include "Telemetry/TelemetrySeries.h"
#include "bench/support/HeapCount.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <vector>

namespace {

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

template <typename F> double fastestOf(int runs, F&& body) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        best = std::min(best, milliseconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

} // namespace

int main() {
    vexa::test::TemporaryFolder folder;
    vexa::test::CameraClipOptions options;
    options.duration = 3600;
    options.width = 64;
    options.height = 48;
    options.frameRateNumerator = 1;
    options.gpsRate = 18;
    options.motionRate = 200;
    const auto writeStart = std::chrono::steady_clock::now();
    const auto file = vexa::test::writeCameraClip(folder.path(), options).front();
    std::printf("wrote a one-hour movie (%.1f MB) in %.0f ms\n",
                double(std::filesystem::file_size(file)) / 1e6,
                milliseconds(std::chrono::steady_clock::now() - writeStart));

    std::optional<vexa::Telemetry> telemetry;
    const auto extract = [&] {
        telemetry.reset();
        telemetry = vexa::CameraTelemetry::extract(file, 0);
    };
    // Cold: every run gets fresh pages from the kernel, whose first touch this
    // machine charges heavily; the touch alone is timed for comparison.
    const double coldMs = fastestOf(5, extract);
    const std::size_t outputBytes =
        telemetry->gps.capacity() * sizeof(vexa::GPSPoint) +
        (telemetry->accel.capacity() + telemetry->gyro.capacity()) * sizeof(vexa::MotionSample);
    const double touchMs = fastestOf(5, [&] {
        std::vector<char> pages(outputBytes);
        std::memset(pages.data(), 1, pages.size());
    });
    // Warm: the allocator keeps its pages between runs, as a long-running
    // editor's heap does; this is the extraction's own cost.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const double warmMs = fastestOf(5, extract);
    std::printf("extract -> %zu GPS, %zu accel, %zu gyro (%.1f MB of rows)\n", telemetry->gps.size(),
                telemetry->accel.size(), telemetry->gyro.size(), double(outputBytes) / 1e6);
    std::printf("extract, warm heap: %.1f ms (fastest of 5; target < 100 ms on one core)\n", warmMs);
    std::printf("extract, fresh pages: %.1f ms, of which first touch of the rows' pages alone: %.1f ms\n",
                coldMs, touchMs);

    telemetry.reset();
    const std::size_t baseline = vexa::bench::restartHeapPeak();
    telemetry = vexa::CameraTelemetry::extract(file, 0);
    const double decoded =
        double(telemetry->gps.size() * sizeof(vexa::GPSPoint) +
               (telemetry->accel.size() + telemetry->gyro.size()) * sizeof(vexa::MotionSample));
    const double peak = double(vexa::bench::heapPeakBytes() - baseline);
    std::printf("memory: peak %.1f MB for %.1f MB of decoded values (%.2fx; target <= 2x)\n", peak / 1e6,
                decoded / 1e6, peak / decoded);

    const double seriesMs = fastestOf(5, [&] { vexa::TelemetrySeries series(*telemetry, 3600); });
    std::printf("10 Hz series: %.1f ms (fastest of 5)\n", seriesMs);
    return warmMs < 100 && peak <= 2 * decoded ? 0 : 1;
}
