// Lists every sensor stream of a synthesised one-hour ride and builds its
// camera lanes. Target: under 150 ms on one core.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "Telemetry/CameraLanes.h"
#include "Telemetry/SensorData.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"

int main() {
    using Clock = std::chrono::steady_clock;
    vexa::test::TemporaryFolder folder;
    vexa::test::CameraClipOptions options;
    options.video = false;
    options.duration = 3600;
    options.leanDegrees = [](double t) { return 30 * std::sin(t / 7); };
    const auto files = vexa::test::writeCameraClip(folder.path(), options);

    double best = 1e9;
    size_t streams = 0, rows = 0, lanes = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        const vexa::SensorData data = vexa::SensorData::read(files.front());
        const auto built = vexa::DataLanes::make(data);
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        streams = data.streams.size();
        lanes = built.size();
        rows = 0;
        for (const auto& s : data.streams) rows += s.count();
    }
    std::printf("sensor streams + camera lanes, one-hour ride: %.1f ms (best of 5; %zu streams, %zu rows, %zu lanes; "
                "target < 150 ms)\n",
                best, streams, rows, lanes);
    return 0;
}
