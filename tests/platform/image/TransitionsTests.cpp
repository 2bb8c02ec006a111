#include "platform/image/Compositing.h"
#include "platform/image/Image.h"
#include "platform/image/Transitions.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace vexa::image;

namespace {

// The whip's blur averages along each row: a flat picture comes back
// unchanged to the byte at every width of blur, and a picture whose rows are
// alike keeps them alike.
TEST(WhipFrame, BlurKeepsFlatColourAndRows) {
    const Color colours[] = {{0.04, 0.8, 1, 1}, {1, 1, 1, 1}, {0.5, 0.2, 0.1, 0.6}, Color::clear()};
    for (const double blur : {1.0, 6.0, 40.0, 180.0})
        for (const Color& colour : colours) {
            Image from(300, 3), result(300, 3);
            fill(mutableView(from), colour);
            whipFrame(view(from), view(from), 77, blur, mutableView(result));
            const auto pixel = colour.premultipliedBGRA();
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 300; ++x)
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(result.row(y)[x * 4 + c], pixel[c]) << "blur " << blur << " at " << x;
        }
    Image a(200, 4), b(200, 4), result(200, 4);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 4; ++y) {
            uint8_t* p = a.row(y) + x * 4;
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(255 - x), p[2] = 9, p[3] = 255;
        }
    fill(mutableView(b), Color{0, 0, 1, 1});
    whipFrame(view(a), view(b), 50, 20, mutableView(result));
    for (int y = 1; y < 4; ++y)
        EXPECT_EQ(std::memcmp(result.row(0), result.row(y), 200 * 4), 0);
    EXPECT_NE(std::memcmp(result.row(0), a.row(0) + 50 * 4, 100 * 4), 0); // blurred
}

// Rows are blurred in pairs: each row comes out as it does alone.
TEST(WhipFrame, EachRowIsBlurredOnItsOwn) {
    constexpr int width = 157, height = 5;
    Image from(width, height), to(width, height), result(width, height);
    uint32_t seed = 3;
    for (Image* picture : {&from, &to})
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 4; ++x) {
                seed = seed * 1664525u + 1013904223u;
                picture->row(y)[x] = static_cast<uint8_t>(seed >> 24);
            }
    whipFrame(view(from), view(to), 40, 30, mutableView(result));
    for (int y = 0; y < height; ++y) {
        Image alone(width, 1);
        whipFrame(view(from).cropped({0, y, width, 1}), view(to).cropped({0, y, width, 1}), 40, 30,
                  mutableView(alone));
        EXPECT_EQ(std::memcmp(alone.row(0), result.row(y), width * 4), 0) << "row " << y;
    }
}

} // namespace
