/*
 * Renders each kind of transition between two small synthetic pictures and checks the pixels that
 * come out. A helper copies the outgoing picture, lets the renderer draw the transition over that
 * copy, and hands it back, so the inputs stay unchanged and serve many calls. The ends of the
 * progress range are compared byte for byte, the middle frames by exact colours or small
 * tolerances. Pixels are four bytes: blue, green, red, alpha.
 */
#include "Render/TransitionRendering.h"

#include "platform/image/Compositing.h"

#include <cstring>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// An opaque gradient, different for each seed.
image::Image gradient(int width, int height, int seed) {
    image::Image picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The sums wrap at 256, so a channel may jump within a row: with seed 2, blue at x =
            // 63 is 189 + 140 = 329, stored as 73.
            uint8_t* p = picture.row(y) + x * 4;
            p[0] = static_cast<uint8_t>((x * 3 + seed * 70) % 256);
            p[1] = static_cast<uint8_t>((y * 5 + seed * 30) % 256);
            p[2] = static_cast<uint8_t>((x + y + seed * 110) % 256);
            p[3] = 255;
        }
    return picture;
}

// Loops over the size of a alone, so both pictures must have the same dimensions. Rows are
// compared one at a time through row(), without assuming that they lie back to back in memory.
bool same(const image::Image& a, const image::Image& b) {
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
    return true;
}

image::Image transitioned(TransitionKind kind, double p, const image::Image& a, const image::Image& b) {
    image::Image result = a;
    image::ZoomBuffers scratch;
    renderTransition(kind, image::mutableView(result), image::view(b), p, scratch);
    return result;
}

TEST(TransitionRendering, EveryKindStartsOnTheOutgoingAndEndsOnTheIncomingPicture) {
    for (const auto& [w, h] : {std::pair{64, 36}, std::pair{36, 64}}) {
        const image::Image a = gradient(w, h, 1), b = gradient(w, h, 2);
        for (TransitionKind kind : allTransitionKinds) {
            EXPECT_TRUE(same(transitioned(kind, 0, a, b), a)) << rawValue(kind);
            EXPECT_TRUE(same(transitioned(kind, 1, a, b), b)) << rawValue(kind);
            // Progress below 0 must act like 0 rather than extrapolate.
            EXPECT_TRUE(same(transitioned(kind, -3, a, b), a)) << rawValue(kind);
        }
    }
}

TEST(TransitionRendering, MiddleFrames) {
    const image::Image a = gradient(64, 36, 1), b = gradient(64, 36, 2);
    const auto every = [](const image::Image& picture, std::array<uint8_t, 4> pixel) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (std::memcmp(picture.row(y) + x * 4, pixel.data(), 4) != 0) return false;
        return true;
    };
    EXPECT_TRUE(every(transitioned(TransitionKind::dipToBlack, 0.5, a, b), {0, 0, 0, 255}));
    EXPECT_TRUE(every(transitioned(TransitionKind::flash, 0.5, a, b), {255, 255, 255, 255}));
    // The cut switches at exactly 0.5, which already belongs to the incoming picture.
    EXPECT_TRUE(same(transitioned(TransitionKind::cut, 0.49, a, b), a));
    EXPECT_TRUE(same(transitioned(TransitionKind::cut, 0.5, a, b), b));

    const image::Image dissolved = transitioned(TransitionKind::dissolve, 0.5, a, b);
    // Blue at x = 20 is 60 + 70 = 130 in a and 60 + 140 = 200 in b, so about 165 is expected, with
    // 1 allowed for rounding.
    EXPECT_NEAR(dissolved.row(5)[20 * 4], (a.row(5)[20 * 4] + b.row(5)[20 * 4]) / 2.0, 1);

    // Halfway through a whip the incoming picture fills the right half, blurred along the rows only.
    const image::Image solidA = image::solidImage(64, 36, image::Color{1, 0, 0});
    const image::Image solidB = image::solidImage(64, 36, image::Color{0, 0, 1});
    const image::Image whip = transitioned(TransitionKind::whip, 0.5, solidA, solidB);
    EXPECT_EQ(whip.row(10)[2], 255);        // red at the left edge
    EXPECT_EQ(whip.row(10)[63 * 4], 255);   // blue at the right edge
    EXPECT_GT(whip.row(10)[31 * 4 + 2], 0); // the seam is blurred
    EXPECT_GT(whip.row(10)[31 * 4], 0);
    // Solid pictures have no vertical variation, so the top and bottom rows must come out
    // identical.
    EXPECT_EQ(std::memcmp(whip.row(0), whip.row(35), 64 * 4), 0);

    // Halfway through a zoom both pictures are magnified 1.8 times and mixed evenly.
    const image::Image zoom = transitioned(TransitionKind::zoom, 0.5, solidA, solidB);
    // An even mix of full and absent red is 127.5; blue below works out the same.
    EXPECT_NEAR(zoom.row(18)[32 * 4 + 2], 128, 2);
    EXPECT_NEAR(zoom.row(18)[32 * 4], 128, 2);
    EXPECT_EQ(zoom.row(18)[32 * 4 + 3], 255);
}

} // namespace
} // namespace vexa
