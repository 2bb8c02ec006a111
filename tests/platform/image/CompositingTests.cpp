/*
 * Checks how premultiplied pictures, stored as B, G, R, A bytes, are laid over each other, filled
 * and dissolved. Small cases compare with bytes worked out by hand, through one-colour pictures
 * made by a helper and read back pixel by pixel. Two sweeps then run many byte values through the
 * real loops and recompute each result in integer arithmetic. The last sweep also switches the
 * choice of loop, which lives outside the pictures, so it has to be set back when the sweep is
 * done.
 */
#include "platform/image/Compositing.h"
#include "platform/image/VectorChoice.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vexa::image;

namespace {

using Pixel = std::array<uint8_t, 4>; // B, G, R, A

// Rows are addressed in bytes, hence x * 4. The helper checks no bounds, so x and y must lie
// inside the picture.
Pixel at(const Image& image, int x, int y) {
    Pixel p;
    std::memcpy(p.data(), image.row(y) + x * 4, 4);
    return p;
}

// Goes through row(y) for every line, so it doesn't rely on rows following each other without a
// gap.
Image filled(int width, int height, Pixel p) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(image.row(y) + x * 4, p.data(), 4);
    return image;
}

} // namespace

TEST(Compositing, SourceOverPremultipliedPixels) {
    struct Case {
        Pixel source, target;
        double opacity;
        Pixel expected;
    };
    // First case: the source's alpha of 128 leaves 127/255 of the target, so blue becomes 0 + 127,
    // red stays 128 and alpha is 128 + 127 = 255. In the second, opacity 0.5 turns 255 into 128 in
    // all four channels before the same sum.
    const Case cases[] = {
        {{0, 0, 128, 128}, {255, 0, 0, 255}, 1.0, {127, 0, 128, 255}},     // half red over opaque blue
        {{255, 255, 255, 255}, {0, 0, 0, 255}, 0.5, {128, 128, 128, 255}}, // faded white over black
        {{0, 0, 0, 0}, {9, 8, 7, 200}, 1.0, {9, 8, 7, 200}},               // transparent leaves target
        {{40, 50, 60, 255}, {1, 2, 3, 255}, 1.0, {40, 50, 60, 255}},       // opaque replaces
        {{40, 50, 60, 255}, {1, 2, 3, 255}, 0.0, {1, 2, 3, 255}},          // zero opacity draws nothing
        {{0, 0, 64, 64}, {0, 0, 0, 0}, 1.0, {0, 0, 64, 64}},               // over transparent keeps alpha
    };
    for (const auto& c : cases) {
        Image target = filled(1, 1, c.target);
        // The temporary source picture lives until the full expression ends, so its view holds for
        // the whole call.
        sourceOver(mutableView(target), view(filled(1, 1, c.source)), 0, 0, c.opacity);
        EXPECT_EQ(at(target, 0, 0), c.expected) << int(c.source[3]) << " opacity " << c.opacity;
    }
}

TEST(Compositing, SourceOverClipsAtEveryEdgeAndCoversLargeImages) {
    Image target = filled(3, 3, {0, 0, 0, 255});
    // At −1, −1 a 2 x 2 picture covers −1...0, so just its last pixel lands, on 0, 0; at 2, 2 just
    // its first one does. The black pixels checked below would show a clip that is off by one.
    sourceOver(mutableView(target), view(filled(2, 2, {255, 255, 255, 255})), -1, -1);
    sourceOver(mutableView(target), view(filled(2, 2, {255, 0, 0, 255})), 2, 2);
    EXPECT_EQ(at(target, 0, 0), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(target, 1, 1), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(at(target, 2, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(target, 1, 0), (Pixel{0, 0, 0, 255}));

    // Big enough to be split into bands: every pixel must be blended once.
    Image big = filled(1280, 720, {0, 0, 200, 255});
    // One blend gives red 200 · 155 / 255 = 122 and green 100. A pixel blended twice, where bands
    // overlap, would have green 161, and one left out would keep green 0.
    sourceOver(mutableView(big), view(filled(1280, 720, {0, 100, 0, 100})), 0, 0);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            ASSERT_EQ(at(big, x, y), (Pixel{0, 100, 122, 255})) << x << "," << y;
}

TEST(Compositing, SolidImageIsPremultiplied) {
    const Image red = solidImage(4, 3, Color{1, 0, 0, 0.5});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(red, x, y), (Pixel{0, 0, 128, 128}));
    // Red 0.2 is 51 and sits in the third byte; green 2.0 is held at 255 and blue −1 at 0.
    EXPECT_EQ(at(solidImage(1, 1, Color{0.2, 2.0, -1, 1}), 0, 0), (Pixel{0, 255, 51, 255}))
        << "components clamp";
}

TEST(Compositing, MixDissolvesByFactor) {
    const Image black = filled(2, 2, {0, 0, 0, 255});
    const Image white = filled(2, 2, {255, 255, 255, 255});
    EXPECT_EQ(at(mixed(view(black), view(white), 0.0), 1, 1), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(at(mixed(view(black), view(white), 1.0), 1, 1), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(mixed(view(black), view(white), 0.5), 1, 1), (Pixel{128, 128, 128, 255}));
    // Alpha dissolves like the colours: 255 · 0.75 = 191.25, so 191.
    EXPECT_EQ(at(mixed(view(black), view(filled(2, 2, {0, 0, 0, 0})), 0.25), 0, 0), (Pixel{0, 0, 0, 191}));

    Image inPlace = black;
    // The target is also the first input, so each pixel must be read before it is overwritten. 255
    // · 0.2 = 51.
    mix(view(inPlace), view(white), 0.2, mutableView(inPlace));
    EXPECT_EQ(at(inPlace, 0, 1), (Pixel{51, 51, 51, 255}));

    // Pictures of different sizes, 2 x 2 and 3 x 2, have no pixel-by-pixel mix and must be
    // refused.
    EXPECT_THROW(mixed(view(black), view(filled(3, 2, {})), 0.5), std::invalid_argument);
}

// Every pair of byte values at every factor rounds as round(a + (b − a) · t / 255),
// in the vector loop and in the bytes after it.
TEST(Compositing, MixRoundsEveryByteToTheNearest) {
    constexpr int width = 4099, height = 4; // 65536 pairs and a few more
    Image from(width, height), to(width, height);
    const size_t bytes = static_cast<size_t>(width) * 4;
    // Numbers the bytes through all rows; the high byte of that number becomes a and the low byte
    // b. Four rows of 16396 bytes make 65584, so the last 48 wrap round to the pairs from 0, 0
    // again.
    const auto pair = [&](int y, size_t i) { return static_cast<size_t>(y) * bytes + i; };
    for (int y = 0; y < height; ++y)
        for (size_t i = 0; i < bytes; ++i) {
            from.row(y)[i] = static_cast<uint8_t>(pair(y, i) / 256);
            to.row(y)[i] = static_cast<uint8_t>(pair(y, i));
        }
    for (int t = 0; t <= 255; t += 17) {
        const Image result = mixed(view(from), view(to), t / 255.0);
        for (int y = 0; y < height; ++y)
            for (size_t i = 0; i < bytes; ++i) {
                const int a = from.row(y)[i], b = to.row(y)[i];
                // Adding 127 before dividing by 255 rounds to the nearest, and as 255 is odd there
                // are no ties. For a = 10, b = 20, t = 51: (2040 + 1020 + 127) / 255 = 12.
                ASSERT_EQ(result.row(y)[i], (a * (255 - t) + b * t + 127) / 255)
                    << a << " " << b << " at " << t;
            }
    }
}

// Every source alpha over many targets, in groups that are clear, opaque or
// mixed, in the vector loop, in the pixels after it and in the plain loop: each channel is
// s + round(d · (255 − a) / 255) kept to a byte, and a clear pixel leaves the target.
TEST(Compositing, SourceOverRoundsEveryPixelAsTheFormula) {
    constexpr int width = 4099, height = 3;
    Image source(width, height), target(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int group = x / 8;
            const uint8_t alpha = group % 3 == 0 ? 0 : group % 3 == 1 ? 255 : static_cast<uint8_t>(x * 7 + y);
            // Colours are chosen without regard to alpha, so some exceed it, which the expected
            // bytes below must allow for. Every fifth pixel takes its alpha from x instead, which
            // breaks up the clear and opaque groups.
            const Pixel s{static_cast<uint8_t>(x * 13 + y), static_cast<uint8_t>(x * 5),
                          static_cast<uint8_t>(x / 3), static_cast<uint8_t>(x % 5 == 0 ? x : alpha)};
            const Pixel d{static_cast<uint8_t>(x * 11), static_cast<uint8_t>(x + y * 50),
                          static_cast<uint8_t>(255 - x), static_cast<uint8_t>(x * 3)};
            std::memcpy(source.row(y) + x * 4, s.data(), 4);
            std::memcpy(target.row(y) + x * 4, d.data(), 4);
        }
    for (const bool plain : {false, true}) {
        preferPlainLoops(plain);
        // Each run starts from a fresh copy, since sourceOver writes into its target and the
        // untouched one is needed for the expected values.
        Image laid = target;
        sourceOver(mutableView(laid), view(source));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Pixel s = at(source, x, y), d = at(target, x, y);
                Pixel expected = d;
                // A clear pixel is skipped even if its colour bytes aren't zero. Elsewhere the sum
                // is cut to its low byte: s = 200, a = 100, d = 200 gives 200 + 122 = 322, stored
                // as 66.
                if (s[3] != 0)
                    for (int c = 0; c < 4; ++c)
                        expected[c] = static_cast<uint8_t>(s[c] + (d[c] * (255 - s[3]) + 127) / 255);
                ASSERT_EQ(at(laid, x, y), expected) << x << "," << y << (plain ? " plain" : "");
            }
    }
    preferPlainLoops(false);
}
