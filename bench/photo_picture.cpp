// Photo reading: properties only (the import path), and decoding a 12-megapixel
// JPEG and HEIC at thumbnail, preview and full size. JPEG thumbnails use the
// decoder's reduced scales, so they should cost a fraction of a full decode.
// Also the project document's encode and decode for a large project.
#include "Document/ProjectDocument.h"
#include "Project/Photo.h"
#include "platform/image/StillImage.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <benchmark/benchmark.h>

namespace {

const vexa::test::TemporaryFolder& folder() {
    static vexa::test::TemporaryFolder shared;
    return shared;
}

std::filesystem::path photo(vexa::test::PhotoFormat format) {
    const auto file = folder() / (format == vexa::test::PhotoFormat::jpeg ? "big.jpg" : "big.heic");
    if (!std::filesystem::exists(file)) vexa::test::writePhoto(file, format, 4000, 3000);
    return file;
}

void loadProperties(benchmark::State& state) {
    const auto file = photo(vexa::test::PhotoFormat::jpeg);
    for (auto _ : state)
        benchmark::DoNotOptimize(vexa::Photo::load(file));
}
BENCHMARK(loadProperties)->Unit(benchmark::kMicrosecond);

void decode(benchmark::State& state, vexa::test::PhotoFormat format) {
    const auto file = photo(format);
    const int side = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(vexa::image::StillImage::decode(file, side));
    state.counters["megapixels/s"] =
        benchmark::Counter(12.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(decode, jpeg, vexa::test::PhotoFormat::jpeg)
    ->Arg(256)
    ->Arg(1920)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, heic, vexa::test::PhotoFormat::heic)
    ->Arg(256)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

vexa::ProjectDocument largeProject() {
    vexa::ProjectDocument document;
    for (int i = 0; i < 100; ++i) {
        vexa::ProjectDocument::RideEntry ride;
        ride.paths = {"/media/GX01" + std::to_string(1000 + i) + ".MP4",
                      "/media/GX02" + std::to_string(1000 + i) + ".MP4"};
        ride.clipStart = i;
        ride.clipEnd = i + 30.5;
        document.rides.push_back(ride);
        document.photos.push_back({"/media/p" + std::to_string(i) + ".jpg", {}, 4.0, true, {}, {}});
        document.timeline.push_back(vexa::ProjectDocument::ClipEntry::rideClip(i, i, i + 30.5));
        document.timeline.push_back(vexa::ProjectDocument::ClipEntry::photoClip(i, 4, {}, true));
    }
    return document;
}

void encodeDocument(benchmark::State& state) {
    const auto document = largeProject();
    for (auto _ : state)
        benchmark::DoNotOptimize(document.encoded());
}
BENCHMARK(encodeDocument)->Unit(benchmark::kMicrosecond);

void decodeDocument(benchmark::State& state) {
    const auto bytes = largeProject().encoded();
    for (auto _ : state)
        benchmark::DoNotOptimize(vexa::ProjectDocument::decode(bytes));
}
BENCHMARK(decodeDocument)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
