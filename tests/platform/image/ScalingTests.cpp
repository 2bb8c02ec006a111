/*
 * Checks the resizing of premultiplied pictures with the bilinear, box and Lanczos filters, from
 * whole pictures, cropped views and fractional rectangles, and with a turn. Where the result is
 * known exactly, as for flat colours, whole-pixel copies and the bilinear formula, bytes must be
 * equal. Where two routes to the same picture round differently, or a filter only approaches an
 * average, a small tolerance is allowed. The source pictures are built so that a misplaced pixel,
 * a wrong edge or a lost weight changes the bytes.
 */
#include "platform/image/BilinearSamples.h"
#include "platform/image/ColorChain.h"
#include "platform/image/Compositing.h"
#include "platform/image/PixelBlend.h"
#include "platform/image/Scaling.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vexa::image;

namespace {

using Pixel = std::array<uint8_t, 4>;

Pixel at(const Image& image, int x, int y) {
    Pixel p;
    std::memcpy(p.data(), image.row(y) + x * 4, 4);
    return p;
}

} // namespace

TEST(Scaling, ConstantImageStaysConstant) {
    const Image grey = solidImage(64, 48, Color{0.3, 0.6, 0.9, 0.8});
    // Read from the picture, not worked out, so the rounding of the colour itself plays no part.
    // Any filter whose weights don't add up to one would shift these bytes.
    const Pixel expected = at(grey, 0, 0);
    struct Case {
        ScaleFilter filter;
        int width, height;
    };
    // Enlargements and reductions both occur: 150 x 97 and 100 x 70 are larger than the 64 x 48
    // source, the others smaller.
    const Case cases[] = {{ScaleFilter::bilinear, 150, 97}, {ScaleFilter::bilinear, 17, 9},
                          {ScaleFilter::box, 20, 11},       {ScaleFilter::lanczos, 23, 17},
                          {ScaleFilter::lanczos, 5, 3},     {ScaleFilter::lanczos, 100, 70}};
    for (const auto& c : cases) {
        const Image out = scaled(view(grey), c.width, c.height, c.filter);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(at(out, x, y), expected) << int(c.filter) << " " << c.width << "x" << c.height;
    }
}

TEST(Scaling, LanczosDownscaleOfCheckerboardAverages) {
    Image board(96, 64);
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x) {
            // Half the pixels are 255 and half 0, so the average is 127.5 and the check below
            // allows 2 either side of 128.
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            const Pixel p{v, v, v, 255};
            std::memcpy(board.row(y) + x * 4, p.data(), 4);
        }
    // Reductions by 2, by 3.2 and by a little over 7, so the filter meets the pattern at whole and
    // at fractional steps.
    for (const auto& [w, h] : {std::pair{48, 32}, std::pair{30, 20}, std::pair{13, 9}}) {
        const Image small = scaled(view(board), w, h, ScaleFilter::lanczos);
        // Away from the edges, where clamping breaks the pattern's symmetry.
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < w - 2; ++x) {
                const Pixel p = at(small, x, y);
                EXPECT_NEAR(p[0], 128, 2) << w << "x" << h << " at " << x << "," << y;
                // Blue and red start out equal and must be filtered alike, and a constant alpha
                // must not ripple with the colours.
                EXPECT_EQ(p[0], p[2]);
                EXPECT_EQ(p[3], 255);
            }
    }
}

TEST(Scaling, LanczosRingingNeverBreaksPremultiplication) {
    // A hard-edged opaque white square on transparency rings on both sides of its edge.
    Image square(80, 80);
    sourceOver(mutableView(square), view(solidImage(40, 40, Color{1, 1, 1, 1})), 20, 20);
    // One output pixel spans 80 / 29, about 2.76 source pixels, so the square's edges at 20 and 60
    // fall inside output pixels.
    const Image out = scaled(view(square), 29, 29, ScaleFilter::lanczos);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const Pixel p = at(out, x, y);
            // A colour above its alpha isn't a valid premultiplied pixel, so overshoot and
            // undershoot must be limited with the alpha in mind.
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(p[c], p[3]) << x << "," << y;
        }
    // Output pixel 14 is centred on 14.5 · 80 / 29 = 40, the middle of the square, and the corner
    // lies well outside it; neither may show any ringing.
    EXPECT_EQ(at(out, 14, 14), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(out, 0, 0), (Pixel{0, 0, 0, 0}));
}

TEST(Scaling, CroppedViewScalesOnlyItsRegion) {
    // Left half red, right half blue; scaling the right half's view up must show only blue.
    Image image = solidImage(40, 20, Color{1, 0, 0, 1});
    sourceOver(mutableView(image), view(solidImage(20, 20, Color{0, 0, 1, 1})), 20, 0);
    // The view starts right beside red pixels. A filter that reached left of it, instead of
    // repeating the view's own edge, would mix red into the first columns.
    const ImageView right = view(image).cropped({20, 0, 20, 20});
    for (auto filter : {ScaleFilter::bilinear, ScaleFilter::box, ScaleFilter::lanczos}) {
        const Image out = scaled(right, 64, 30, filter);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(at(out, x, y), (Pixel{255, 0, 0, 255})) << x << "," << y;
    }
}

TEST(Scaling, CropCopiesTheClampedRegion) {
    Image image(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.row(y)[x * 4] = static_cast<uint8_t>(y * 4 + x);
    // The rectangle reaches to x = 7 in a picture 4 wide, so columns 2 and 3 remain. Each first
    // byte holds y * 4 + x: the first pixel kept is 1 * 4 + 2 = 6, and the second of the next row
    // is 2 * 4 + 3 = 11.
    const Image part = cropped(image, {2, 1, 5, 2});
    ASSERT_EQ(part.width(), 2);
    ASSERT_EQ(part.height(), 2);
    EXPECT_EQ(part.row(0)[0], 6);
    EXPECT_EQ(part.row(1)[4], 11);
    EXPECT_TRUE(cropped(image, {5, 5, 2, 2}).isEmpty());
    // This rectangle ends at x = −1, left of the picture, so clamping must give an empty view and
    // not a negative width.
    EXPECT_TRUE(view(image).cropped({-3, 0, 2, 4}).isEmpty());
}

TEST(Scaling, BilinearInterpolatesBetweenNeighbours) {
    Image ramp(2, 1);
    const Pixel dark{0, 0, 0, 255}, light{255, 255, 255, 255};
    std::memcpy(ramp.row(0), dark.data(), 4);
    std::memcpy(ramp.row(0) + 4, light.data(), 4);
    const Image out = scaled(view(ramp), 4, 3, ScaleFilter::bilinear);
    // At ¼ the mix is 255 · ¼ = 63.75, so 64; at ¾ it is 191.25, so 191. The outer two lie past
    // the centres of the end pixels and repeat them. The single source row serves all three output
    // rows.
    const uint8_t expected[] = {0, 64, 191, 255}; // sample centres at −¼, ¼, ¾, 1¼ of the source
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(out, x, y), (Pixel{expected[x], expected[x], expected[x], 255}));
}

namespace vexa::image {
namespace {

// Every output pixel, whichever loop made it, is its four neighbours mixed
// across and then down as the sample positions say, with edges repeated.
TEST(Scaling, BilinearGivesThePlainMixOfItsSamples) {
    Image source(53, 31);
    // A fixed seed gives the same picture on each run, so a failure can be repeated; the unsigned
    // arithmetic wraps by definition.
    uint32_t seed = 7;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = source.row(y) + x * 4;
            // Alpha is set first because the colours are scaled by it, which keeps them at or
            // below it: a byte of 200 under alpha 128 becomes 100.
            p[3] = static_cast<uint8_t>(seed >> 24);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(((seed >> (c * 8)) & 0xff) * p[3] / 255);
        }
    // The whole picture, a fractional part, one reaching past all four edges and a small part that
    // every size but the narrowest enlarges across.
    const Rect rects[] = {{0, 0, 53, 31}, {3.3, 2.7, 40.1, 20.2}, {-4, -3, 61, 37}, {10, 5, 7, 4}};
    const std::pair<int, int> sizes[] = {{107, 61}, {29, 17}, {53, 31}, {8, 3}};
    for (const Rect& rect : rects)
        for (const auto& [width, height] : sizes) {
            Image out(width, height);
            scale(view(source), rect, mutableView(out), ScaleFilter::bilinear);
            const auto across = bilinearSamples(source.width(), rect.x, rect.width, width);
            const auto down = bilinearSamples(source.height(), rect.y, rect.height, height);
            const auto pixel = [&](int x, int y) {
                uint32_t p;
                std::memcpy(&p, source.row(y) + x * 4, 4);
                return p;
            };
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const auto& s = across[x];
                    const auto& t = down[y];
                    // Across comes first, then down. Each blend returns whole bytes, so the mix is
                    // rounded more than once and the other order could differ by a step.
                    const uint32_t top =
                        blendPixels(pixel(s.first, t.first), pixel(s.second, t.first), s.weight);
                    const uint32_t bottom =
                        blendPixels(pixel(s.first, t.second), pixel(s.second, t.second), s.weight);
                    uint32_t got;
                    std::memcpy(&got, out.row(y) + x * 4, 4);
                    ASSERT_EQ(got, blendPixels(top, bottom, t.weight)) << x << "," << y << " of " << width;
                }
        }
}

TEST(Scaling, APartOfTheSourceScalesLikeItsCrop) {
    Image source(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t* p = source.row(y) + x * 4;
            // The largest values are 39 · 6 = 234 and 29 · 8 = 232, so neither ramp wraps and the
            // picture stays smooth.
            p[0] = static_cast<uint8_t>(x * 6);
            p[1] = static_cast<uint8_t>(y * 8);
            p[2] = 90;
            p[3] = 255;
        }
    for (ScaleFilter filter : {ScaleFilter::bilinear, ScaleFilter::lanczos}) {
        const Image fromCrop = scaled(view(source).cropped({8, 6, 20, 12}), 13, 7, filter);
        Image fromRect(13, 7);
        // The same region, given as a rectangle of the full picture instead of a cropped view. The
        // two routes may differ by one step in a byte.
        scale(view(source), Rect{8, 6, 20, 12}, mutableView(fromRect), filter);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13 * 4; ++x)
                EXPECT_NEAR(fromRect.row(y)[x], fromCrop.row(y)[x], 1) << x << "," << y;
    }
    Image target(4, 4);
    // NaN compares false with everything, so a test such as width <= 0 alone wouldn't catch it,
    // and turning it into an index is undefined.
    EXPECT_THROW(scale(view(source), Rect{0, 0, NAN, 3}, mutableView(target), ScaleFilter::bilinear),
                 std::invalid_argument);
}

} // namespace
} // namespace vexa::image

TEST(Scaling, TurningWhileScalingMatchesScalingThenTurning) {
    // A smooth picture, so one resampling and two differ only by rounding.
    Image source(160, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x) {
            uint8_t* p = source.row(y) + x * 4;
            // The largest values are 159, 178 and 248. A ramp that wrapped past 255 would make a
            // hard edge, where one resampling and two differ by far more than 2.
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(2 * y);
            p[2] = static_cast<uint8_t>(x + y);
            p[3] = 255;
        }
    // 140 / 128 and 78.75 / 72 are both 1.09375. With the same scale both ways, turning before or
    // after scaling gives the same picture; unequal scales would skew it.
    const Rect crop{10.5, 6.25, 140, 78.75};
    for (const double degrees : {0.0, 3.0, -7.5}) {
        Image once(128, 72), twice(128, 72);
        // One pass crops, scales, turns and zooms. The other scales first and then straightens the
        // result in place with the same angle and zoom. At 0 degrees the zoom of 1.2 still
        // applies.
        scaleTurned(view(source), crop, mutableView(once), degrees, 1.2);
        scale(view(source), crop, mutableView(twice), ScaleFilter::bilinear);
        ColorChain turn;
        turn.straighten = ColorChain::Straighten{degrees, 1.2};
        applyColorChain(mutableView(twice), turn);
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 128; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(at(once, x, y)[c], at(twice, x, y)[c], 2) << degrees << " " << x << "," << y;
    }
    // A rectangle of zero width has nothing to sample and must be refused.
    EXPECT_THROW(scaleTurned(view(source), {0, 0, 0, 10}, mutableView(source), 2, 1), std::invalid_argument);
}

TEST(Scaling, WholePixelsOneToOneAreCopied) {
    Image source(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            std::memcpy(source.row(y) + x * 4,
                        Pixel{uint8_t(x * 5), uint8_t(y * 7), uint8_t(x ^ y), 255}.data(), 4);
    for (const auto filter : {ScaleFilter::bilinear, ScaleFilter::box, ScaleFilter::lanczos}) {
        Image out(20, 10);
        // Equal sizes at a whole-pixel offset put each sample exactly on a source pixel, so every
        // filter must return it unchanged, with no blur. Blue grows with x and green with y
        // without wrapping, so a shift by even one pixel fails.
        scale(view(source), Rect{7, 12, 20, 10}, mutableView(out), filter);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(at(out, x, y), at(source, x + 7, y + 12));
    }
}
