#include "platform/image/Scaling.h"
#include "platform/image/Straightening.h"
#include "platform/image/VectorChoice.h"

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

TEST(TurningLoops, TheVectorLoopsStraightenAsThePlainOnes) {
    for (const int width : widths) {
        const Image source = noise(width, 37);
        for (const Turn turn : turns) {
            const ColorChain::Straighten turning{turn.degrees, turn.zoom};
            const TurnedMapping mapping = turnedMapping(view(source), turning);
            std::vector<float> planes[2][4];
            Image bytes[2] = {Image(width, 37), Image(width, 37)};
            for (const bool plain : {false, true}) {
                preferPlainLoops(plain);
                straighten(view(source), mutableView(bytes[plain]), turning);
                auto& p = planes[plain];
                for (auto& plane : p)
                    plane.resize(static_cast<size_t>(width) * 37);
                for (int y = 0; y < 37; ++y) {
                    const size_t row = static_cast<size_t>(y) * width;
                    straightenRow(view(source), mapping, y, p[0].data() + row, p[1].data() + row,
                                  p[2].data() + row, p[3].data() + row);
                }
            }
            preferPlainLoops(false);
            const auto where = testing::Message()
                               << "width " << width << ", " << turn.degrees << "°, zoom " << turn.zoom;
            EXPECT_EQ(std::memcmp(bytes[0].data(), bytes[1].data(), bytes[0].byteCount()), 0) << where;
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(planes[0][c], planes[1][c]) << where << ", channel " << c;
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
