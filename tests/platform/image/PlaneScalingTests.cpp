#include "platform/image/BilinearSamples.h"
#include "platform/image/PlaneScaling.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace vexa::image;

namespace {

// A plane with detail at every pixel: neighbours differ, so any misplaced
// sample or lost rounding shows.
std::vector<uint8_t> detailedPlane(int width, int height, std::ptrdiff_t stride) {
    std::vector<uint8_t> plane(static_cast<size_t>(stride * height), 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane[y * stride + x] = static_cast<uint8_t>((x * 37 + y * 101 + x * y * 7) ^ (x >> 2) * 13);
    return plane;
}

// The bilinear plane scaling written out: both products exact, one rounding.
std::vector<uint8_t> expectedScaling(PlaneView source, Rect rect, int width, int height) {
    const auto across = bilinearSamples(source.width, rect.x, rect.width, width);
    const auto down = bilinearSamples(source.height, rect.y, rect.height, height);
    std::vector<uint8_t> out(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& a = across[x];
            const auto& d = down[y];
            const auto filtered = [&](int row) {
                return source.row(row)[a.first] * (256 - a.weight) + source.row(row)[a.second] * a.weight;
            };
            out[y * width + x] = static_cast<uint8_t>(
                (filtered(d.first) * (256 - d.weight) + filtered(d.second) * d.weight + 32768) >> 16);
        }
    return out;
}

} // namespace

// Enlargements, reductions, whole-pixel copies, rectangles past the edges and
// widths that leave a few pixels over: every sample as the formula gives it.
TEST(PlaneScaling, EverySampleIsTheExactBilinearMix) {
    const struct {
        const char* name;
        int sourceWidth, sourceHeight;
        Rect rect;
        int width, height;
    } cases[] = {
        {"framing zoom 1.2 off centre", 240, 136, {17.3, 9.6, 200, 113.3}, 240, 136},
        {"chroma of that zoom", 120, 68, {8.65, 4.8, 100, 56.65}, 120, 68},
        {"whole pixels one to one", 64, 40, {5, 3, 50, 30}, 50, 30},
        {"reduced to 0.6", 200, 100, {0, 0, 200, 100}, 120, 60},
        {"reduced to a third", 210, 90, {0, 0, 210, 90}, 70, 30},
        {"strong enlargement", 40, 30, {3.5, 2.25, 12, 9}, 101, 77},
        {"reaching past every edge", 48, 32, {-6.5, -4, 60, 41}, 93, 61},
        {"narrower than a block", 9, 7, {0.5, 0.5, 8, 6}, 7, 5},
        {"ends on the plane's last pixels", 33, 20, {1.25, 0, 31.75, 20}, 47, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::ptrdiff_t stride = c.sourceWidth + 5;
        const auto plane = detailedPlane(c.sourceWidth, c.sourceHeight, stride);
        const PlaneView source{plane.data(), stride, c.sourceWidth, c.sourceHeight};
        const std::ptrdiff_t outStride = c.width + 3;
        std::vector<uint8_t> out(static_cast<size_t>(outStride * c.height), 0xAB);
        scalePlane(source, c.rect, {out.data(), outStride, c.width, c.height});
        const auto expected = expectedScaling(source, c.rect, c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(out[y * outStride + x], expected[y * c.width + x]) << "at " << x << "," << y;
            for (int x = c.width; x < outStride; ++x)
                ASSERT_EQ(out[y * outStride + x], 0xAB) << "written past the row at " << x << "," << y;
        }
    }
}
