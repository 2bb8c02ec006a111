// FIT reading speed: the largest real FIT file and a synthesised six-hour ride
// at one record per second. Reports records per second on one core; the aim is
// above two million.
#include "Activity/FIT.h"
#include "support/FITEncoder.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <iterator>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes largestFixture() {
    return vexa::test::readFile(vexa::test::fixture("fit/garmin-edge-500-activity.fit"));
}

// A ride as a bike computer writes it: a full record per second with position,
// altitude, speed, distance, heart rate, cadence, power and temperature.
Bytes sixHourRide() {
    using Encoder = vexa::test::FITEncoder;
    Encoder fit;
    // Each triple gives a field's number, size in bytes and base type; the values passed to data
    // must follow in the same order.
    fit.define(0, 0, {{1, 2, 0x84}, {2, 2, 0x84}});
    fit.data(0, {std::uint64_t(1), std::uint64_t(3121)});
    // Local type 1 carries global message 20, the one recordCount counts; its ten fields match the
    // ten values written per second below.
    fit.define(1, 20,
               {{253, 4, 0x86},
                {0, 4, 0x85},
                {1, 4, 0x85},
                {78, 4, 0x86},
                {73, 4, 0x86},
                {5, 4, 0x86},
                {3, 1, 0x02},
                {4, 1, 0x02},
                {7, 2, 0x84},
                {13, 1, 0x01}});
    constexpr std::uint32_t start = 1086048000;
    // FIT stores angles as signed 32-bit semicircles, 2^31 to 180°, so 46° becomes 548801377.
    constexpr double degreesToSemicircles = 2147483648.0 / 180;
    double distance = 0;
    // This makes 21,600 records. Speed swings between 5 and 11 m/s and is summed in one-second
    // steps, so distance never falls.
    for (int i = 0; i < 6 * 3600; ++i) {
        const double speed = 8 + 3 * std::sin(i / 300.0);
        distance += speed;
        // Metres become degrees at about 111,195 per degree of latitude and, near 46° north,
        // 77,000 per degree of longitude.
        const double lat = 46.0 + distance / 111195 * std::cos(i / 2000.0);
        const double lon = 7.0 + distance / 77000 * std::sin(i / 2000.0);
        const double altitude = 600 + 200 * std::sin(i / 900.0);
        // Values are scaled to the integers FIT stores: at i = 0 altitude 600 m gives (600 + 500)
        // * 5 = 5500, speed 8 m/s gives 8000 and distance 8 m gives 800.
        fit.data(1,
                 {std::uint64_t(start + i),
                  Encoder::bits(std::int64_t(std::lround(lat * degreesToSemicircles))),
                  Encoder::bits(std::int64_t(std::lround(lon * degreesToSemicircles))),
                  std::uint64_t(std::lround((altitude + 500) * 5)), std::uint64_t(std::lround(speed * 1000)),
                  std::uint64_t(std::lround(distance * 100)), std::uint64_t(130 + i % 40),
                  std::uint64_t(85 + i % 10), std::uint64_t(180 + i % 90), Encoder::bits(std::int64_t(18))});
    }
    return fit.finish();
}

std::size_t recordCount(const Bytes& bytes) {
    std::size_t records = 0;
    vexa::FIT::forEachMessage(bytes, [&](const vexa::FIT::Message& m) { records += m.global == 20; });
    return records;
}

// Walking and decoding every message, without building the activity.
void walk(benchmark::State& state, const Bytes& bytes) {
    // Counted before the loop so that this extra pass stays out of the timing.
    const std::size_t records = recordCount(bytes);
    for (auto _ : state) {
        std::size_t seen = 0;
        vexa::FIT::forEachMessage(bytes, [&](const vexa::FIT::Message& m) { seen += m.values.size(); });
        // Without this the compiler could drop the unused sum and the work behind it.
        benchmark::DoNotOptimize(seen);
    }
    state.counters["records"] = static_cast<double>(records);
    // kIsRate divides by the measured time: 21,600 records over 100 iterations in 2 s show as
    // 1,080,000 per second.
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records * state.iterations()), benchmark::Counter::kIsRate);
}

// The whole read: messages, samples, ordering, merging and derived channels.
void decode(benchmark::State& state, const Bytes& bytes) {
    const std::size_t records = recordCount(bytes);
    for (auto _ : state) {
        auto activity = vexa::FIT::decode(bytes, "bench");
        benchmark::DoNotOptimize(activity);
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes.size() * state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// Loaded on the first call and kept for the process. That call is an argument of walk or decode,
// so reading the file ends before the timed loop starts.
const Bytes& fixture() {
    static const Bytes bytes = largestFixture();
    return bytes;
}

const Bytes& ride() {
    static const Bytes bytes = sixHourRide();
    return bytes;
}

void BM_WalkEdge500(benchmark::State& state) {
    walk(state, fixture());
}
void BM_DecodeEdge500(benchmark::State& state) {
    decode(state, fixture());
}
void BM_WalkSixHourRide(benchmark::State& state) {
    walk(state, ride());
}
void BM_DecodeSixHourRide(benchmark::State& state) {
    decode(state, ride());
}

BENCHMARK(BM_WalkEdge500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEdge500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkSixHourRide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSixHourRide)->Unit(benchmark::kMillisecond);

} // namespace

// The registrations above run during static initialisation, before this main looks for benchmarks.
BENCHMARK_MAIN();
