/*
 * Checks the scaling of one-byte planes, straight and turned, byte for byte against slow versions
 * written out here. A patterned source with padded rows goes through the real function and through
 * the formula, and the two results must be equal. For straight scaling the formula takes positions
 * and weights from bilinearSamples and does the mixing itself; for turned scaling it also works
 * out the positions, in steps of 1/65536 pixel.
 */
#include "platform/image/BilinearSamples.h"
#include "platform/image/PlaneScaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

using namespace vexa::image;

namespace {

// A plane with detail at every pixel: neighbours differ, so any misplaced
// sample or lost rounding shows.
std::vector<uint8_t> detailedPlane(int width, int height, std::ptrdiff_t stride) {
    // Padding past the width keeps 0xEE, so a sample read beyond the end of a row is likely to
    // show. The stride must be at least the width.
    std::vector<uint8_t> plane(static_cast<size_t>(stride * height), 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane[y * stride + x] = static_cast<uint8_t>((x * 37 + y * 101 + x * y * 7) ^ (x >> 2) * 13);
    return plane;
}

// The bilinear plane scaling written out: both products exact, one rounding.
std::vector<uint8_t> expectedScaling(PlaneView source, Rect rect, int width, int height) {
    // One entry for each output column and row: two source indices and the weight of the second,
    // out of 256.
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
            // The weights multiply to 65536, so 32768 is one half and the shift rounds to the
            // nearest. For 10 and 20 with weight 64, across gives 10 · 192 + 20 · 64 = 3200; with
            // both rows alike the sum is 819200 + 32768, which shifts to 13, from 12.5. The
            // largest sum, 255 · 65536 plus the half, fits an int.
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
        // The output rows have three spare bytes filled with 0xAB. A loop that stores a whole
        // block at the end of a row would overwrite them, and the check after each row would find
        // it.
        std::vector<uint8_t> out(static_cast<size_t>(outStride * c.height), 0xAB);
        scalePlane(source, c.rect, {out.data(), outStride, c.width, c.height});
        // The expected plane has no padding, so the two planes are indexed with different strides.
        const auto expected = expectedScaling(source, c.rect, c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(out[y * outStride + x], expected[y * c.width + x]) << "at " << x << "," << y;
            for (int x = c.width; x < outStride; ++x)
                ASSERT_EQ(out[y * outStride + x], 0xAB) << "written past the row at " << x << "," << y;
        }
    }
}

// Straightening samples along turned rows, several samples at a time inside
// the plane and one by one where they reach past its edge: every sample is
// the bilinear mix at its 1/65536 position, as the plain loop takes it.
TEST(PlaneScaling, TurnedSamplesAreTheExactBilinearMix) {
    const struct {
        const char* name;
        Rect rect;
        int width, height;
        double degrees, zoom;
    } cases[] = {
        {"straightened 2.5° under a zoom", {17.3, 9.6, 200, 113.3}, 240, 136, 2.5, 1.1},
        {"turned the other way, corners past the edges", {0, 0, 240, 136}, 237, 131, -7, 1},
        {"not turned", {8.5, 4.25, 220, 120}, 203, 111, 0, 1},
        {"chroma-sized, narrower than a run", {2.2, 1.1, 6, 5}, 7, 5, 1.5, 1.05},
        {"turned upside down, read right to left", {0, 0, 240, 136}, 240, 136, 178, 1.2},
        {"halved and turned a little, runs just within sixteen", {0.3, 0, 239, 136}, 119, 68, 0.5, 1},
        {"shrunk and turned, runs wider than sixteen", {0, 0, 240, 136}, 97, 55, 3, 1},
    };
    const int sourceWidth = 240, sourceHeight = 136;
    const std::ptrdiff_t stride = sourceWidth + 9;
    const auto plane = detailedPlane(sourceWidth, sourceHeight, stride);
    const PlaneView source{plane.data(), stride, sourceWidth, sourceHeight};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(static_cast<size_t>(c.width * c.height));
        scalePlaneTurned(source, c.rect, {out.data(), c.width, c.width, c.height}, c.degrees, c.zoom);
        const double theta = c.degrees * std::numbers::pi / 180;
        // Source pixels per output pixel, before turning and zoom.
        const double kx = c.rect.width / c.width, ky = c.rect.height / c.height;
        // Dividing by the zoom shortens the steps, so a larger zoom reads a smaller part of the
        // source.
        const double cs = std::cos(theta) / c.zoom, sn = std::sin(theta) / c.zoom;
        const double midX = c.width / 2.0, midY = c.height / 2.0;
        // The step is rounded once and used for the whole row, so positions are exact integers
        // from there on. Not turned, 220 source pixels over 203 give a step of 71024 across and 0
        // down.
        const int64_t stepX = std::llround(cs * kx * 65536), stepY = std::llround(-sn * ky * 65536);
        for (int y = 0; y < c.height; ++y) {
            const double dy = y + 0.5 - midY, dx = 0.5 - midX;
            // The turn is about the middle of the output, in output pixels; the result is then
            // scaled into the source, and the 0.5 taken off turns a pixel centre into an index. In
            // the case that isn't turned, row 0 lies at 4.25 + 0.5 · 120 / 111 − 0.5, about 4.29,
            // so it mixes rows 4 and 5 with 74/256 of row 5.
            const int64_t sx0 = std::llround((c.rect.x + (midX + cs * dx + sn * dy) * kx - 0.5) * 65536);
            const int64_t sy0 = std::llround((c.rect.y + (midY - sn * dx + cs * dy) * ky - 0.5) * 65536);
            for (int x = 0; x < c.width; ++x) {
                const int64_t sx = sx0 + x * stepX, sy = sy0 + x * stepY;
                // Each neighbour is clamped by itself and the fraction is left alone, so past an
                // edge both neighbours become the same edge pixel.
                const auto at = [&](int64_t px, int64_t py) -> uint32_t {
                    return source.row(static_cast<int>(std::clamp<int64_t>(
                        py, 0, sourceHeight - 1)))[std::clamp<int64_t>(px, 0, sourceWidth - 1)];
                };
                // The shift rounds down for negative positions too: −0.25 is −16384, which gives
                // pixel −1 and a weight of 192/256 for pixel 0.
                const int64_t fx = sx >> 16, fy = sy >> 16;
                const uint32_t tx = (sx >> 8) & 0xff, ty = (sy >> 8) & 0xff;
                const uint32_t top = at(fx, fy) * (256 - tx) + at(fx + 1, fy) * tx;
                const uint32_t bottom = at(fx, fy + 1) * (256 - tx) + at(fx + 1, fy + 1) * tx;
                ASSERT_EQ(out[y * c.width + x], (top * (256 - ty) + bottom * ty + 32768) >> 16)
                    << "at " << x << "," << y;
            }
        }
    }
}
