// Builds the 10 Hz series of a synthetic one-hour ride (GPS at 18 Hz, as the
// camera writes GPS5) and queries it once per frame of a 30 fps render.
#include "Telemetry/TelemetrySeries.h"
#include "platform/geo/Geo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr double duration = 3600, gpsRate = 18, radius = 150, speed = 10;
    vexa::Telemetry telemetry;
    // Makes 64800 fixes, the last at 3599.94 s; at 10 m/s on a 150 m circle, a lap takes about 94
    // s.
    for (int i = 0; i < static_cast<int>(duration * gpsRate); ++i) {
        const double t = i / gpsRate, angle = speed * t / radius;
        // A degree of longitude shrinks with the cosine of the latitude, about 0.677 here; without
        // it the circle would be squashed.
        telemetry.gps.push_back(vexa::GPSPoint{
            t, 47.3 + radius * std::sin(angle) / vexa::geo::metresPerDegree,
            8.5 + radius * std::cos(angle) / (vexa::geo::metresPerDegree * 0.677), 550, speed, 3, 1.5});
    }

    // The queried speeds are summed into sink and printed, so the compiler can't drop the query
    // loop as unused work.
    double bestBuild = 1e9, bestQueries = 1e9, sink = 0;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        const vexa::TelemetrySeries series(telemetry, duration);
        // Build and queries keep separate minima, so the two figures may come from different runs.
        bestBuild =
            std::min(bestBuild, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        start = Clock::now();
        for (int frame = 0; frame < duration * 30; ++frame)
            sink += series.state(frame / 30.0).speed;
        bestQueries =
            std::min(bestQueries, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("series build, one-hour ride, %zu GPS fixes at 18 Hz: %.1f ms (best of 5)\n",
                telemetry.gps.size(), bestBuild);
    // 10.8 ms would print as 100 ns per query. The 108000 in the text is fixed and must follow a
    // change of duration.
    std::printf(
        "series state queries, 108000 frames: %.1f ms (best of 5; %.0f ns per query; checksum %.0f)\n",
        bestQueries, bestQueries * 1e6 / (duration * 30), sink);
    return 0;
}
