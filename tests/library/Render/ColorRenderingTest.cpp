/*
 * Checks the colour adjustments at two levels. The first test calls colorChain and reads the
 * numbers it picks for each stage, without touching a pixel. The later tests run applyAdjustments
 * on small pictures, which it changes in place, and read pixels back through probe and luma. The
 * last one compares the result with a reference renderer given the same chain, so it judges how
 * stages are carried out and leaves their parameters to the first test.
 */
#include "Render/ColorRendering.h"

#include "Render/ImageLook.h"
#include "platform/image/Compositing.h"
#include "support/ColorReference.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace vexa {
namespace {

using Key = ImageAdjustments::Key;
using image::Color;

ImageAdjustments only(Key key, double value) {
    return ImageAdjustments({{key, value}});
}

TEST(ColorRendering, StagesAreGatedOnTheirValues) {
    // Several stage sizes depend on the picture, so the expected numbers below hold for 1920 by
    // 1080 only.
    const image::Size hd{1920, 1080};
    EXPECT_FALSE(colorChain(ImageAdjustments(), hd).straighten);
    // A picture without width gets no exposure stage, even though the value itself is set.
    EXPECT_FALSE(colorChain(only(Key::exposure, 1), {0, 1080}).linearLight);

    const auto turned = colorChain(only(Key::straighten, 3), hd);
    ASSERT_TRUE(turned.straighten);
    EXPECT_NEAR(turned.straighten->scale, ImageAdjustments::zoom(hd, 3), 1e-12);
    EXPECT_FALSE(turned.changesColor());

    const auto exposure = colorChain(only(Key::exposure, 0.5), hd);
    ASSERT_TRUE(exposure.linearLight);
    EXPECT_FALSE(exposure.linearLight->neutral);
    EXPECT_FALSE(exposure.colorControls);

    // Both values end up in one neutral point inside the linear-light stage: temperature 20 gives
    // 7200 and tint -10 gives -6.
    const auto warm = colorChain(ImageAdjustments({{Key::temperature, 20}, {Key::tint, -10}}), hd);
    EXPECT_EQ(warm.linearLight->neutral->temperature, 7200);
    EXPECT_EQ(warm.linearLight->neutral->tint, -6);

    // Negative highlights use the highlight and shadow stage, where -40 becomes 1 - 0.4 = 0.6. The
    // radius of 10.8 is 1% of the 1080 height.
    const auto recover = colorChain(only(Key::highlights, -40), hd);
    ASSERT_TRUE(recover.highlightShadow);
    EXPECT_DOUBLE_EQ(recover.highlightShadow->highlights, 0.6);
    EXPECT_EQ(recover.highlightShadow->shadows, 0);
    EXPECT_DOUBLE_EQ(recover.highlightShadow->radius, 10.8);
    EXPECT_FALSE(recover.toneCurve);

    // Positive highlights take the other route: they bend the tone curve, and the highlight and
    // shadow stage stays off.
    const auto brighten = colorChain(only(Key::highlights, 40), hd);
    EXPECT_FALSE(brighten.highlightShadow);
    ASSERT_TRUE(brighten.toneCurve);
    EXPECT_DOUBLE_EQ((*brighten.toneCurve)[2].y, 0.512);
    EXPECT_DOUBLE_EQ((*brighten.toneCurve)[3].y, 0.79);

    EXPECT_EQ(colorChain(only(Key::saturation, -100), hd).colorControls->saturation, 0);
    // Dehaze adds its own saturation after the slider has reached zero. If the two were
    // multiplied, -100 would keep the result at 0 instead of 0.0225.
    EXPECT_NEAR(colorChain(ImageAdjustments({{Key::saturation, -100}, {Key::dehaze, 15}}), hd)
                    .colorControls->saturation,
                0.0225, 1e-12);
    // Contrast is not symmetric: 20 upwards adds 0.07, while 20 downwards takes away 0.1.
    EXPECT_NEAR(colorChain(only(Key::contrast, 20), hd).colorControls->contrast, 1.07, 1e-12);
    EXPECT_NEAR(colorChain(only(Key::contrast, -20), hd).colorControls->contrast, 0.9, 1e-12);

    const auto haze = colorChain(only(Key::dehaze, 50), hd);
    ASSERT_TRUE(haze.colorMatrix && haze.unsharpMask);
    // The two checks fix the line completely: gain * 0.03 + bias = 0 and gain + bias = 1 give a
    // gain of 1 / 0.97, about 1.031, and a bias of about -0.031.
    EXPECT_NEAR(haze.colorMatrix->rows[0][0] * 0.03 + haze.colorMatrix->bias[0], 0, 1e-12); // o maps to 0
    EXPECT_NEAR(haze.colorMatrix->rows[0][0] + haze.colorMatrix->bias[0], 1, 1e-12);        // 1 stays 1

    EXPECT_EQ(colorChain(only(Key::sharpness, 50), hd).sharpenLuminance->radius, 1.5);
    // Halving the picture takes the radius from 1.5 to 1, not to 0.75, so it does not shrink in
    // proportion to the size.
    EXPECT_EQ(colorChain(only(Key::sharpness, 50), {960, 540}).sharpenLuminance->radius, 1);
    const auto vignette = colorChain(only(Key::vignette, 50), hd);
    // The centre is in pixels, half of each side, not a fraction of the frame.
    EXPECT_EQ(vignette.vignette->center, (image::Point{960, 540}));
    EXPECT_EQ(vignette.vignette->intensity, 0.5);
}

struct Probe {
    double r, g, b;
};

// Pixels are four bytes with blue first, so red is read from p[2]. Nothing checks the bounds; x
// and y must lie inside the picture.
Probe probe(const image::Image& picture, int x, int y) {
    const uint8_t* p = picture.row(y) + x * 4;
    return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};
}

// A flat fill makes the probed pixel independent of its exact position, except for stages such as
// the vignette that depend on place.
image::Image rendered(const ImageAdjustments& adjustments, Color fill) {
    image::Image picture = image::solidImage(48, 48, fill);
    image::ColorChainBuffers buffers;
    applyAdjustments(adjustments, image::mutableView(picture), buffers);
    return picture;
}

// The Rec. 709 weights add up to 1, so a grey's luma equals its level. They are applied to the
// stored values directly, without converting to linear light.
double luma(Probe p) {
    return 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
}

TEST(ColorRendering, EachStageMovesAProbePixelTheRightWay) {
    const Color mid{0.6, 0.45, 0.35};
    // The baseline goes through the same fill and byte rounding as the adjusted pictures.
    // Comparing with `mid` itself would mix in rounding, as 0.45 * 255 = 114.75 is not a whole
    // byte.
    const Probe before = probe(rendered(ImageAdjustments(), mid), 24, 24);
    // A default argument cannot use the local `mid`, so the colour is written out again. Keep the
    // two equal, or the comparisons with `before` lose their meaning.
    const auto at = [&](Key key, double value, Color fill = Color{0.6, 0.45, 0.35}) {
        return probe(rendered(only(key, value), fill), 24, 24);
    };
    EXPECT_GT(luma(at(Key::exposure, 1)), luma(before) + 0.1);
    EXPECT_LT(luma(at(Key::exposure, -1)), luma(before) - 0.1);
    // The ratio of red to blue shows the shift in hue even if the stage also changes the
    // brightness.
    EXPECT_GT(at(Key::temperature, 60).r / at(Key::temperature, 60).b, before.r / before.b * 1.1);
    EXPECT_LT(at(Key::temperature, -60).r / at(Key::temperature, -60).b, before.r / before.b / 1.1);
    const auto greenness = [](Probe p) { return p.g / ((p.r + p.b) / 2); };
    EXPECT_LT(greenness(at(Key::tint, 60)), greenness(before) * 0.95); // towards magenta
    EXPECT_GT(greenness(at(Key::tint, -60)), greenness(before) * 1.05);

    const Probe grey = at(Key::saturation, -100);
    // The tolerance lets channels differ by one byte step after rounding, but not by two.
    EXPECT_NEAR(grey.r, grey.g, 1.5 / 255);
    EXPECT_NEAR(grey.g, grey.b, 1.5 / 255);
    EXPECT_GT(at(Key::saturation, 50).r - at(Key::saturation, 50).b, before.r - before.b);
    EXPECT_GT(at(Key::vibrance, 60).r - at(Key::vibrance, 60).b, before.r - before.b);

    // Contrast pushes tones apart, so a light grey must rise above 0.8 and a dark one fall below
    // 0.2.
    EXPECT_GT(luma(at(Key::contrast, 60, {0.8, 0.8, 0.8})), 0.83);
    EXPECT_LT(luma(at(Key::contrast, 60, {0.2, 0.2, 0.2})), 0.17);
    EXPECT_LT(luma(at(Key::highlights, -80, {0.9, 0.9, 0.9})), 0.85);
    EXPECT_GT(luma(at(Key::highlights, 80, {0.75, 0.75, 0.75})), 0.78);
    EXPECT_GT(luma(at(Key::shadows, 80, {0.15, 0.15, 0.15})), 0.2);
    EXPECT_LT(luma(at(Key::shadows, -80, {0.15, 0.15, 0.15})), 0.12);
    EXPECT_LT(luma(at(Key::dehaze, 60, {0.2, 0.2, 0.2})), 0.19);

    // The vignette darkens the corners and leaves the middle.
    const auto vignetted = rendered(only(Key::vignette, 100), mid);
    EXPECT_NEAR(luma(probe(vignetted, 24, 24)), luma(before), 1.0 / 255);
    EXPECT_LT(luma(probe(vignetted, 0, 0)), luma(before) * 0.6);
}

TEST(ColorRendering, SharpeningOvershootsAnEdgeAndStraighteningTurnsClockwise) {
    image::Image edge = image::solidImage(48, 48, Color{0.3, 0.3, 0.3});
    // Columns 24 to 47 become lighter, which puts the edge between columns 23 and 24, the two
    // probed below.
    image::fill(image::mutableView(edge).cropped({24, 0, 24, 48}), Color{0.7, 0.7, 0.7});
    image::ColorChainBuffers buffers;
    applyAdjustments(only(Key::sharpness, 100), image::mutableView(edge), buffers);
    EXPECT_GT(luma(probe(edge, 24, 20)), 0.72);
    EXPECT_LT(luma(probe(edge, 23, 20)), 0.28);
    // Sixteen columns from the edge the flat area must keep its level; only pixels near the edge
    // may overshoot.
    EXPECT_NEAR(luma(probe(edge, 40, 20)), 0.7, 1.0 / 255);

    // A white bar right of the centre goes down as the picture turns clockwise.
    image::Image bar = image::solidImage(64, 36, Color::black());
    image::fill(image::mutableView(bar).cropped({40, 17, 24, 2}), Color{1, 1, 1});
    applyAdjustments(only(Key::straighten, 10), image::mutableView(bar), buffers);
    // The probe is about 23.5 pixels right of the centre at (32, 18). Turned by 10 degrees, the
    // bar lies 23.5 * tan(10°), about 4.1 pixels, lower there, which is row 22. Turning the other
    // way would light row 13 instead.
    EXPECT_GT(luma(probe(bar, 55, 22)), 0.5);
    EXPECT_LT(luma(probe(bar, 55, 13)), 0.1);
}

TEST(ColorRendering, LooksAndEachAdjustmentAtItsEndsStayWithinTwoOfTheExactChain) {
    std::vector<std::pair<std::string, ImageAdjustments>> table;
    for (const ImageLook& look : ImageLook::builtIn())
        table.emplace_back(look.id, look.adjustments);
    for (Key key : ImageAdjustments::allKeys) {
        const auto range = ImageAdjustments::range(key);
        // An end at 0 is skipped, because it would add a row that adjusts nothing.
        for (double end : {range.lower, range.upper})
            if (end != 0)
                table.emplace_back(std::string(ImageAdjustments::rawValue(key)) + " " + std::to_string(end),
                                   only(key, end));
    }
    // One set of buffers serves all pictures and adjustments, so anything left over from an
    // earlier run that leaked into a later one would show as a difference.
    image::ColorChainBuffers buffers;
    for (const auto& [pictureName, picture] : test::colorTestPictures())
        for (const auto& [name, adjustments] : table) {
            // applyAdjustments overwrites its picture, so it works on a copy and `picture` stays
            // as the reference's input.
            image::Image fast = picture;
            applyAdjustments(adjustments, image::mutableView(fast), buffers);
            const auto chain = colorChain(
                adjustments, {static_cast<double>(picture.width()), static_cast<double>(picture.height())});
            const image::Image exact = test::referenceColorChain(image::view(picture), chain);
            EXPECT_LE(test::largestDifference(image::view(fast), image::view(exact)), 2)
                << name << " on " << pictureName;
        }
}

} // namespace
} // namespace vexa
