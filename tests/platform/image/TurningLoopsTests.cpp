#include "platform/image/Scaling.h"
#include "platform/image/Straightening.h"
#include "platform/image/VectorChoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace vexa::image {
namespace {

// Bytes with no pattern, so a pixel taken from the wrong place shows.
Image noise(int width, int height) {
    Image picture(width, height);
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x) {
            state = state * 1664525u + 1013904223u;
            picture.row(y)[x] = static_cast<uint8_t>(state >> 24);
        }
    return picture;
}

struct Turn {
    double degrees, zoom;
};

// Small turns read each row's pixels side by side, two rows at a time or
// three where a group steps to the next row; wider ones, shrinking and the
// edges read pixel by pixel. Widths leave pixels past the last group of eight
// and reach the last pixels of a row.
const Turn turns[] = {{2, 1.08}, {-3, 1.1}, {0.4, 1}, {11, 1.2}, {-30, 1}, {95, 1.3}, {4, 0.6}, {-1, 2.5}};
const int widths[] = {9, 23, 157, 160};

// The widest loops the processor has, the AVX2 ones and the plain ones.
enum class Loops { widest, avx2, plain };

void prefer(Loops loops) {
    preferAvx2Loops(loops == Loops::avx2);
    preferPlainLoops(loops == Loops::plain);
}

TEST(TurningLoops, TheVectorLoopsStraightenAsThePlainOnes) {
    for (const int width : widths) {
        const Image source = noise(width, 37);
        for (const Turn turn : turns) {
            const ColorChain::Straighten turning{turn.degrees, turn.zoom};
            const TurnedMapping mapping = turnedMapping(view(source), turning);
            std::vector<float> planes[3][4];
            Image bytes[3] = {Image(width, 37), Image(width, 37), Image(width, 37)};
            for (const Loops loops : {Loops::widest, Loops::avx2, Loops::plain}) {
                prefer(loops);
                const auto k = static_cast<size_t>(loops);
                straighten(view(source), mutableView(bytes[k]), turning);
                auto& p = planes[k];
                for (auto& plane : p)
                    plane.resize(static_cast<size_t>(width) * 37);
                for (int y = 0; y < 37; ++y) {
                    const size_t row = static_cast<size_t>(y) * width;
                    straightenRow(view(source), mapping, y, p[0].data() + row, p[1].data() + row,
                                  p[2].data() + row, p[3].data() + row);
                }
            }
            prefer(Loops::widest);
            for (const Loops loops : {Loops::widest, Loops::avx2}) {
                const auto k = static_cast<size_t>(loops);
                const auto where = testing::Message() << "width " << width << ", " << turn.degrees
                                                      << "°, zoom " << turn.zoom << (k == 0 ? "" : ", AVX2");
                EXPECT_EQ(std::memcmp(bytes[k].data(), bytes[2].data(), bytes[k].byteCount()), 0) << where;
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(planes[k][c], planes[2][c]) << where << ", channel " << c;
            }
        }
    }
}

// Bilinear mixing of `source` at a position in 1/65536 pixel, edges
// repeated, in double: what the float rows approach.
double exactMix(const Image& source, int64_t sx, int64_t sy, int channel) {
    const auto at = [&](int64_t x, int64_t y) {
        const int cx = static_cast<int>(std::clamp<int64_t>(x, 0, source.width() - 1));
        const int cy = static_cast<int>(std::clamp<int64_t>(y, 0, source.height() - 1));
        return static_cast<double>(source.row(cy)[cx * 4 + channel]);
    };
    const int64_t fx = sx >> 16, fy = sy >> 16;
    const double tx = static_cast<double>(sx & 0xffff) / 65536, ty = static_cast<double>(sy & 0xffff) / 65536;
    const double top = at(fx, fy) * (1 - tx) + at(fx + 1, fy) * tx;
    const double bottom = at(fx, fy + 1) * (1 - tx) + at(fx + 1, fy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

// The float rows keep 8 bits below the byte: within 2/256 of exact mixing,
// with full and empty bytes side by side and weights up to 65535/65536.
TEST(TurningLoops, TheFloatRowsStayWithinTwo256thsOfExactMixing) {
    for (const int width : widths) {
        const Image source = noise(width, 37);
        for (const Turn turn : turns) {
            const TurnedMapping mapping = turnedMapping(view(source), {turn.degrees, turn.zoom});
            for (const bool plain : {false, true}) {
                preferPlainLoops(plain);
                std::vector<float> planes(static_cast<size_t>(width) * 4);
                // Planes in the order of a pixel's bytes: blue, green, red, alpha.
                float* p[4] = {planes.data(), planes.data() + width, planes.data() + 2 * width,
                               planes.data() + 3 * width};
                double worst = 0;
                for (int y = 0; y < 37; ++y) {
                    straightenRow(view(source), mapping, y, p[2], p[1], p[0], p[3]);
                    const TurnedMapping::Position start = mapping.rowStart(y);
                    for (int x = 0; x < width; ++x)
                        for (int c = 0; c < 4; ++c)
                            worst = std::max(worst,
                                             std::abs(p[c][x] - exactMix(source, start.x + x * mapping.step.x,
                                                                         start.y + x * mapping.step.y, c)));
                }
                EXPECT_LE(worst, 2.0 / 256) << "width " << width << ", " << turn.degrees << "°, zoom "
                                            << turn.zoom << (plain ? ", plain" : ", vector");
            }
            preferPlainLoops(false);
        }
    }
}

TEST(TurningLoops, TheVectorLoopsScaleAndTurnAsThePlainOnes) {
    const Image source = noise(157, 61);
    const Rect rects[] = {{0, 0, 157, 61}, {10.5, 6.25, 120, 40.75}, {-20, -5, 200, 80}};
    for (const int width : widths)
        for (const Rect rect : rects)
            for (const Turn turn : turns) {
                Image turned[2] = {Image(width, 29), Image(width, 29)};
                for (const bool plain : {false, true}) {
                    preferPlainLoops(plain);
                    scaleTurned(view(source), rect, mutableView(turned[plain]), turn.degrees, turn.zoom);
                }
                preferPlainLoops(false);
                EXPECT_EQ(std::memcmp(turned[0].data(), turned[1].data(), turned[0].byteCount()), 0)
                    << "width " << width << ", from " << rect.x << "," << rect.y << " " << rect.width << "x"
                    << rect.height << ", " << turn.degrees << "°, zoom " << turn.zoom;
            }
}

} // namespace
} // namespace vexa::image
