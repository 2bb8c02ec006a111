// Looks up the place and time zone of ride starts in the built gazetteer:
// the first look-up (reading and indexing the files), then 20,000 more at
// random positions of the globe and near random towns. Targets: the first
// under 300 ms, each later one under 1 ms (the slowest position, best of
// five), the data under 30 MB of heap; the zone map alone, as post dates
// read it, under 10 ms.
#include "platform/concurrency/UsableCores.h"
#include "platform/geo/Gazetteer.h"
#include "platform/geo/Geo.h"
#include "support/HeapCount.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

using namespace vexa;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main() {
    const std::size_t heapBefore = bench::liveHeapBytes();
    auto started = Clock::now();
    const std::size_t zoneCount = geo::builtZoneMap().zones.size();
    const double zoneMapMs = msSince(started);
    started = Clock::now();
    const bool zoneKnown = geo::timeZoneAt(46.5, 10.4).has_value();
    const double firstZoneMs = msSince(started);

    started = Clock::now();
    const auto first = geo::builtGazetteer().answer(46.5286, 10.4531);
    const double firstMs = msSince(started);
    const double heapMB = static_cast<double>(bench::liveHeapBytes() - heapBefore) / (1 << 20);

    const geo::Gazetteer& gazetteer = geo::builtGazetteer();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<std::size_t> anyPlace(0, gazetteer.places().places.size() - 1);
    std::vector<std::pair<double, std::pair<double, double>>> times; // and where
    std::size_t towns = 0;
    for (int i = 0; i < 20'000; ++i) {
        double lat = 0, lon = 0;
        if (i % 2 == 0) { // anywhere, evenly over the sphere
            lat = std::asin(2 * unit(random) - 1) * 180 / geo::pi;
            lon = 360 * unit(random) - 180;
        } else { // where rides are: near a town
            const geo::Place& place = gazetteer.places().places[anyPlace(random)];
            lat = std::clamp(place.lat + 0.3 * (unit(random) - 0.5), -90.0, 90.0);
            lon = std::clamp(place.lon + 0.3 * (unit(random) - 0.5), -180.0, 180.0);
        }
        const auto start = Clock::now();
        const auto answer = gazetteer.answer(lat, lon);
        times.push_back({msSince(start), {lat, lon}});
        towns += answer && answer->town;
    }
    std::sort(times.begin(), times.end());
    double total = 0;
    for (const auto& each : times)
        total += each.first;
    // The slowest positions again, best of five, so that a busy machine's
    // preemption is not taken for the look-up's own cost.
    double slowest = 0;
    for (std::size_t i = times.size() - 20; i < times.size(); ++i) {
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            const auto start = Clock::now();
            [[maybe_unused]] const auto answer =
                gazetteer.answer(times[i].second.first, times[i].second.second);
            best = std::min(best, msSince(start));
        }
        slowest = std::max(slowest, best);
    }

    std::printf("place look-up on %d usable cores: %zu places, first answer \"%s\"\n",
                concurrency::usableCores(), gazetteer.places().places.size(),
                first && first->town ? first->town->name.c_str() : "none");
    std::printf("first look-up (reading and indexing): %.1f ms (target under 300 ms)\n", firstMs);
    std::printf("zone map alone (%zu zones), read: %.2f ms (target under 10 ms); ICU's first zone with it: "
                "%.2f ms (%s; target under 50 ms on the main thread)\n",
                zoneCount, zoneMapMs, firstZoneMs, zoneKnown ? "zone found" : "no zone");
    std::printf("later look-ups, %zu (%zu with a town): mean %.3f ms, p99 %.3f ms, slowest %.3f ms once, "
                "%.3f ms best of five (target under 1 ms each)\n",
                times.size(), towns, total / static_cast<double>(times.size()),
                times[times.size() * 99 / 100].first, times.back().first, slowest);
    std::printf("heap held by the gazetteer: %.1f MB (target under 30 MB)\n", heapMB);
    return 0;
}
