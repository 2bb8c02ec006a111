// Photo reading. Side by side in one run: a full-size decode of a 12-megapixel
// camera-like JPEG (4:2:0, quality 90, grain) against libjpeg-turbo's own djpeg
// on the same file (target: at least 80 % of its speed; PNM output, which djpeg
// streams, where BMP would make it buffer the whole picture), and 320 px
// thumbnails of 12-megapixel JPEG and HEIC photos (target: under 20 ms). Every
// picture comes from the full image, never a thumbnail stored in the file: a
// JPEG thumbnail still entropy-decodes the whole file, so djpeg at 1/8 scale is
// printed beside it as the floor, and a HEIC one decodes the whole picture. For
// information, a 12-megapixel DNG with a 1024 px preview (left unused): a
// thumbnail and a 1920 px picture (both half-size demosaics). Then the
// properties read of import, decodes at several sizes, and the project
// document's encode and decode for a large project.
#include "Document/ProjectDocument.h"
#include "Project/Photo.h"
#include "platform/image/StillImage.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/TestPhotos.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using vexa::image::StillImage;

const vexa::test::TemporaryFolder& folder() {
    static vexa::test::TemporaryFolder shared;
    return shared;
}

std::filesystem::path jpegPhoto() {
    const auto file = folder() / "big.jpg";
    if (!std::filesystem::exists(file)) vexa::test::writeCameraJPEG(file, 4000, 3000);
    return file;
}

// A HEIC as phones write it: the primary picture with a thumbnail beside it (left unused).
std::filesystem::path heicPhoto() {
    const auto file = folder() / "big.heic";
    if (!std::filesystem::exists(file)) vexa::test::writeHEIC(file, 4000, 3000, 1, 512);
    return file;
}

std::filesystem::path rawPhoto() {
    const auto file = folder() / "big.dng";
    if (!std::filesystem::exists(file)) vexa::test::writeDNG(file, 4000, 3000, 1, 1024);
    return file;
}

// Median wall time of `runs` runs, in milliseconds.
double medianMilliseconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(vexa::test::timed(work).wall * 1000);
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[size_t(runs / 2)];
}

void printSideBySide() {
    const auto jpeg = jpegPhoto(), heic = heicPhoto();
    auto djpegMilliseconds = [&](const std::string& options) {
        return medianMilliseconds(7, [&] {
            vexa::test::run("djpeg " + options + " -pnm -outfile /dev/null '" + jpeg.string() + "'");
        });
    };
    const double djpeg = djpegMilliseconds("");
    const double ours = medianMilliseconds(7, [&] { benchmark::DoNotOptimize(StillImage::decode(jpeg)); });
    std::printf("JPEG 4000x3000 full decode: %.1f ms (%.0f MP/s), djpeg %.1f ms (%.0f MP/s): %.0f %% of "
                "djpeg's speed (target >= 80 %%)\n",
                ours, 12000 / ours, djpeg, 12000 / djpeg, 100 * djpeg / ours);
    const double jpegThumbnail =
        medianMilliseconds(21, [&] { benchmark::DoNotOptimize(StillImage::decode(jpeg, 320)); });
    std::printf("JPEG 12 MP 320 px thumbnail: %.2f ms (target < 20 ms), djpeg -scale 1/8 %.2f ms\n",
                jpegThumbnail, djpegMilliseconds("-scale 1/8"));
    const double heicThumbnail =
        medianMilliseconds(5, [&] { benchmark::DoNotOptimize(StillImage::decode(heic, 320)); });
    std::printf("HEIC 12 MP 320 px thumbnail: %.2f ms (target < 20 ms)\n", heicThumbnail);
    const double heicFull =
        medianMilliseconds(3, [&] { benchmark::DoNotOptimize(StillImage::decode(heic)); });
    std::printf("HEIC 4000x3000 full decode: %.1f ms\n", heicFull);
    const auto raw = rawPhoto();
    const double rawThumbnail =
        medianMilliseconds(3, [&] { benchmark::DoNotOptimize(StillImage::decode(raw, 320)); });
    const double rawHalf =
        medianMilliseconds(3, [&] { benchmark::DoNotOptimize(StillImage::decode(raw, 1920)); });
    std::printf("DNG 12 MP 320 px thumbnail: %.1f ms, 1920 px: %.1f ms (both half-size demosaics)\n\n",
                rawThumbnail, rawHalf);
}

void loadProperties(benchmark::State& state) {
    const auto file = jpegPhoto();
    for (auto _ : state)
        benchmark::DoNotOptimize(vexa::Photo::load(file));
}
BENCHMARK(loadProperties)->Unit(benchmark::kMicrosecond);

void decode(benchmark::State& state, bool heic) {
    const auto file = heic ? heicPhoto() : jpegPhoto();
    const int side = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(StillImage::decode(file, side));
    state.counters["megapixels/s"] =
        benchmark::Counter(12.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(decode, jpeg, false)->Arg(256)->Arg(1920)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, heic, true)->Arg(256)->Arg(4000)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) {
    printSideBySide();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
