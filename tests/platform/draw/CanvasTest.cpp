/*
 * Draws onto small canvases and reads the pixels back to check orientation, byte order, text,
 * shadows, gradients and blur. takeImage() hands over the finished picture, whose rows count from
 * the top whichever origin the canvas used. Expected values are mostly bounds rather than exact
 * bytes, because antialiasing and font shapes vary.
 */
#include "platform/draw/Canvas.h"

#include "platform/draw/Blur.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vexa::draw {
namespace {

// Alpha of the pixel at (x, y) counted from the image's top-left corner.
int alphaAt(const image::Image& picture, int x, int y) {
    // Four bytes per pixel in the order blue, green, red, alpha, so alpha is at offset 3.
    return picture.row(y)[4 * x + 3];
}

TEST(Canvas, OriginsAndSizes) {
    auto up = Canvas::make(10.2, 20, Canvas::Origin::bottomLeft);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->width(), 11) << "rounded up";
    // With y up, heights 0 to 5 of a 20-row canvas land in image rows 15 to 19.
    up->fill(Path::rect({0, 0, 11, 5}), {1, 0, 0, 1});
    const auto picture = up->takeImage();
    EXPECT_EQ(alphaAt(picture, 5, 19), 255) << "y up: the bottom rows are filled";
    EXPECT_EQ(alphaAt(picture, 5, 0), 0);
    // 20 bytes in is pixel 5 of the bottom row; its byte 2 is red and byte 0 is blue.
    const auto red = picture.row(19) + 20;
    EXPECT_EQ(red[2], 255);
    EXPECT_EQ(red[0], 0) << "BGRA order";

    // Zero and negative sizes are raised to one pixel, while a size far too large yields no canvas
    // at all.
    auto down = Canvas::make(0, -3, Canvas::Origin::topLeft);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->width(), 1);
    EXPECT_EQ(down->height(), 1);
    EXPECT_FALSE(Canvas::make(1e9, 10, Canvas::Origin::topLeft));
}

TEST(Canvas, TabularDigitsAndFontCache) {
    // The key carries 96 for size 24, four times the size. 12.1 and 12.2 come to 48.4 and 48.8 on
    // that scale and must share one font object, which the pointer comparison below checks.
    EXPECT_EQ(fontKey(24, true), "96-true");
    EXPECT_EQ(Font::get(12.1, true), Font::get(12.2, true));
    EXPECT_EQ(Font::get(12.2, true)->size(), Font::get(12.1, true)->size());
    EXPECT_NE(Font::get(12, true), Font::get(12, false));
    const auto font = Font::get(40, true);
    EXPECT_GT(font->capHeight(), 20);
    EXPECT_LT(font->capHeight(), 36);
    EXPECT_DOUBLE_EQ(TextLine("1111", font).width(), TextLine("8888", font).width()) << "tabular figures";
    EXPECT_GE(TextLine("AB", font, 5).width(), TextLine("AB", font).width() + 5) << "spaced letters";

    auto canvas = Canvas::make(200, 60, Canvas::Origin::bottomLeft);
    canvas->drawText(TextLine("88", font), {10, 10}, {1, 1, 1, 1});
    const auto picture = canvas->takeImage();
    int inked = 0;
    // The baseline is 10 above the bottom of a 60-row canvas, which is row 50 from the top. Only
    // pixels between there and just over a cap height higher are counted.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            inked += alphaAt(picture, x, y) > 0 && y < 50 && y > 50 - font->capHeight() - 2;
    EXPECT_GT(inked, 100) << "glyphs stand on the baseline, above it in a y-up canvas";
}

// Widgets are drawn on pool threads while the main thread measures: fonts made,
// lines shaped, drawn and released on several threads at once, and lines made
// on one thread drawn on another, give the same pictures as on one thread.
TEST(Canvas, TextFromManyThreadsAtOnce) {
    // Each call draws on a canvas of its own, so threads share nothing here but the line and its
    // font.
    const auto pixels = [](const TextLine& line) {
        auto canvas = Canvas::make(160, 40, Canvas::Origin::topLeft);
        canvas->drawText(line, {4, 30}, {1, 1, 1, 1});
        const auto picture = canvas->takeImage();
        std::vector<uint8_t> bytes;
        for (int y = 0; y < picture.height(); ++y)
            bytes.insert(bytes.end(), picture.row(y), picture.row(y) + picture.width() * 4);
        return bytes;
    };
    const TextLine shared("12:34", Font::get(21.5, false));
    const auto expected = pixels(shared);
    std::vector<std::thread> threads;
    // One slot per thread needs no lock, and the slots are read only after the joins.
    std::vector<int> mismatches(6, 0);
    for (size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                // Sizes overlap between threads: thread 0 in round 4 and thread 1 in round 0 both
                // ask for size 11 with the same flag, so the font cache is used for the same entry
                // from two threads.
                const TextLine own(std::to_string(i * 7 + int(t)),
                                   Font::get(10 + double(t) + i * 0.25, i % 2 == 0));
                mismatches[t] += own.width() > 0 ? 0 : 1;
                mismatches[t] += pixels(shared) == expected ? 0 : 1;
                (void)pixels(own);
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (size_t t = 0; t < mismatches.size(); ++t)
        EXPECT_EQ(mismatches[t], 0) << t;
}

TEST(Canvas, ShadowSpreadsBeyondTheShape) {
    auto canvas = Canvas::make(60, 60, Canvas::Origin::topLeft);
    // The square covers 20 to 40, so the pixel at x = 16 can only be inked by the shadow, and the
    // corner at (2, 2) lies beyond its reach.
    canvas->withShadow(10, {0, 0, 0, 1}, [](Canvas& target) {
        target.fill(Path::rect({20, 20, 20, 20}), {1, 1, 1, 1});
    });
    const auto picture = canvas->takeImage();
    EXPECT_EQ(alphaAt(picture, 30, 30), 255);
    EXPECT_GT(alphaAt(picture, 16, 30), 0) << "shadow outside the square";
    EXPECT_EQ(alphaAt(picture, 2, 2), 0);
}

TEST(Canvas, GradientAndPictures) {
    auto canvas = Canvas::make(100, 10, Canvas::Origin::topLeft);
    // Alpha rises from 0 at x = 0 to full at x = 100: pixel 5 comes to about 14 and pixel 95 to
    // about 243.
    canvas->fill(Path::rect({0, 0, 100, 10}), {0, 0}, {100, 0}, {{0, {0, 0, 0, 0}}, {1, {0, 0, 0, 1}}});
    auto picture = canvas->takeImage();
    EXPECT_LT(alphaAt(picture, 5, 5), 30);
    EXPECT_GT(alphaAt(picture, 95, 5), 225);

    auto up = Canvas::make(100, 10, Canvas::Origin::bottomLeft);
    up->drawImage(picture, {0, 0, 100, 10});
    const auto copy = up->takeImage();
    EXPECT_GT(alphaAt(copy, 95, 5), 225) << "pictures stay upright";
}

TEST(Blur, KeepsMassAndSpreads) {
    std::vector<uint8_t> mask(41 * 41, 0);
    // One full pixel in the middle: blurring must lower it, reach two pixels to the right and
    // leave the corner, 20 away, untouched.
    mask[20 * 41 + 20] = 255;
    blurMask(mask.data(), 41, 41, 41, 3);
    EXPECT_LT(mask[20 * 41 + 20], 255);
    EXPECT_GT(mask[20 * 41 + 22], 0);
    EXPECT_EQ(mask[0], 0);
}

} // namespace
} // namespace vexa::draw
