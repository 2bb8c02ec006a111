#include "platform/image/Compositing.h"
#include "platform/image/VectorChoice.h"
#include "platform/image/YuvConversion.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace vexa::image;

namespace {

struct Planes {
    std::vector<uint8_t> y, u, v;
    int width, height, chromaWidth;

    Planes(const Image& image)
        : width(image.width()), height(image.height()), chromaWidth((image.width() + 1) / 2) {
        const int chromaHeight = (height + 1) / 2;
        y.assign(static_cast<size_t>(width) * height, 0);
        u.assign(static_cast<size_t>(chromaWidth) * chromaHeight, 0);
        v.assign(u.size(), 0);
        convertToYuv420BT709(view(image), {y.data(), width, u.data(), chromaWidth, v.data(), chromaWidth});
    }
};

} // namespace

TEST(YuvConversion, UsesTheBT709MatrixInLimitedRange) {
    struct Case {
        Color color;
        int y, u, v;
    };
    // Reference values of BT.709 limited range (BT.601 would give red Y 81).
    const Case cases[] = {
        {{0, 0, 0, 1}, 16, 128, 128}, {{1, 1, 1, 1}, 235, 128, 128}, {{1, 0, 0, 1}, 63, 102, 240},
        {{0, 1, 0, 1}, 173, 42, 26},  {{0, 0, 1, 1}, 32, 240, 118},  {{0.5, 0.5, 0.5, 1}, 126, 128, 128},
        {{1, 1, 1, 0}, 16, 128, 128}, // transparent shows as black
    };
    for (const auto& c : cases) {
        // Odd sizes take the edge pixels for chroma; 17 wide runs the vector loop too.
        const Planes p(solidImage(17, 3, c.color));
        for (uint8_t y : p.y)
            ASSERT_EQ(y, c.y) << c.color.red << c.color.green << c.color.blue;
        for (uint8_t u : p.u)
            ASSERT_EQ(u, c.u);
        for (uint8_t v : p.v)
            ASSERT_EQ(v, c.v);
    }
}

TEST(YuvConversion, ChromaAveragesTwoByTwoPixels) {
    Image image = solidImage(4, 2, Color{0, 0, 0, 1});
    sourceOver(mutableView(image), view(solidImage(1, 2, Color{1, 1, 1, 1})), 0, 0);
    sourceOver(mutableView(image), view(solidImage(2, 2, Color{0, 0, 1, 1})), 2, 0);
    const Planes p(image);
    EXPECT_EQ(p.y[0], 235);
    EXPECT_EQ(p.y[1], 16);
    EXPECT_EQ(p.y[4 + 2], 32);
    EXPECT_EQ(p.u[0], 128);
    EXPECT_EQ(p.v[0], 128);
    EXPECT_EQ(p.u[1], 240);
    EXPECT_EQ(p.v[1], 118);
}

// The vector loops give the plain loops' bytes for any pixel values, across
// groups of sixteen pixels, the columns past the last group, an odd last
// column and an odd last row.
TEST(YuvConversion, EveryLoopGivesTheSameBytes) {
    const int sizes[][2] = {{1, 1}, {15, 2}, {16, 2}, {17, 3}, {33, 5}, {64, 4}, {95, 7}};
    for (const auto [w, h] : sizes) {
        Image image(w, h);
        uint32_t state = 12345u + static_cast<uint32_t>(w * 31 + h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 4; ++x) {
                state = state * 1664525u + 1013904223u;
                image.row(y)[x] = static_cast<uint8_t>(state >> 24);
            }
        const Planes wide(image);
        preferPlainLoops(true);
        const Planes plain(image);
        preferPlainLoops(false);
        EXPECT_EQ(wide.y, plain.y) << w << "x" << h;
        EXPECT_EQ(wide.u, plain.u) << w << "x" << h;
        EXPECT_EQ(wide.v, plain.v) << w << "x" << h;
    }
}
