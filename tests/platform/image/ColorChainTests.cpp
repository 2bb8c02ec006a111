#include "platform/image/ColorChain.h"
#include "platform/image/ColorRows.h"
#include "platform/image/ColorStages.h"
#include "platform/image/Compositing.h"
#include "platform/image/VectorChoice.h"
#include "support/ColorReference.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vexa::image {
namespace {

TEST(ColorChain, BlurKeepsAConstantAndSpreadsAPointLikeAGaussian) {
    const int w = 201, h = 151;
    std::vector<float> plane(static_cast<size_t>(w) * h, 0.25f), scratch(plane.size());
    gaussianBlur(plane.data(), w, h, 7, scratch);
    for (float v : plane)
        ASSERT_NEAR(v, 0.25f, 1e-5f);

    for (double sigma : {1.5, 6.0, 27.0}) {
        std::fill(plane.begin(), plane.end(), 0.0f);
        plane[75 * w + 100] = 1;
        gaussianBlur(plane.data(), w, h, sigma, scratch);
        double sum = 0, variance = 0;
        for (int x = 0; x < w; ++x) {
            const double v = plane[75 * w + x];
            sum += v;
            variance += v * (x - 100) * (x - 100);
        }
        EXPECT_NEAR(std::sqrt(variance / sum), sigma, 0.1 * sigma + 0.3) << sigma;
    }
}

TEST(ColorChain, BlurMatchesTheExactCascadeAtEverySizeOnBothLoops) {
    // Sizes that leave columns past the last strip and group of eight,
    // rows past the last group of rows, and planes narrower than the boxes;
    // the last is large enough to be blurred in bands rather than as it is swept.
    const struct {
        int width, height;
        double sigma;
    } cases[] = {{1, 1, 2},       {5, 3, 4},    {131, 9, 1.5},  {300, 70, 5.4},
                 {257, 41, 13.5}, {20, 300, 9}, {1030, 1021, 4}};
    for (const bool plain : {false, true}) {
        preferPlainLoops(plain);
        for (const auto& c : cases) {
            std::vector<double> exact(static_cast<size_t>(c.width) * c.height);
            for (size_t i = 0; i < exact.size(); ++i)
                exact[i] = static_cast<double>((i * 7919) % 1000) / 1000.0;
            std::vector<float> plane(exact.begin(), exact.end()), scratch;
            gaussianBlur(plane.data(), c.width, c.height, c.sigma, scratch);
            exact = test::referenceBlur(exact, c.width, c.height, c.sigma);
            for (size_t i = 0; i < exact.size(); ++i)
                ASSERT_NEAR(plane[i], exact[i], 1e-4)
                    << c.width << "x" << c.height << " at " << i << (plain ? ", plain loops" : "");
        }
    }
    preferPlainLoops(false);
}

// The narrow blur's weighted sum gives the same floats to the last bit on
// each width of loop, at widths that leave columns past every width's groups.
TEST(ColorChain, WeightedSumsAgreeOnEveryLoop) {
    // Rows of two pairs of taps and more: the pair loop carries taps over.
    for (const double sigma : {1.5, 3.0}) {
        const std::vector<float> weights = cascadeKernel(boxRadii(sigma));
        const int taps = static_cast<int>(weights.size());
        for (const int width : {5, 63, 200, 1931}) {
            // One row more than the taps, for the second of a pair.
            std::vector<std::vector<float>> rows(static_cast<size_t>(taps) + 1);
            std::vector<const float*> inputs;
            for (int k = 0; k <= taps; ++k) {
                for (int x = 0; x < width; ++x)
                    rows[k].push_back(static_cast<float>(((k + 3) * 7919 + x * 104729) % 1000) / 999.0f);
                inputs.push_back(rows[k].data());
            }
            const auto size = static_cast<size_t>(width);
            std::vector<float> plain(size), plainNext(size);
            preferPlainLoops(true);
            weightedSum(inputs.data(), weights.data(), taps, plain.data(), width);
            weightedSum(inputs.data() + 1, weights.data(), taps, plainNext.data(), width);
            preferPlainLoops(false);
            for (const bool avx2 : {false, true}) {
                preferAvx2Loops(avx2);
                std::vector<float> out(size), first(size), second(size);
                weightedSum(inputs.data(), weights.data(), taps, out.data(), width);
                weightedSums(inputs.data(), weights.data(), taps, first.data(), second.data(), width);
                const std::string loop = (avx2 ? "AVX2, " : "") + std::to_string(width);
                EXPECT_EQ(out, plain) << loop;
                EXPECT_EQ(first, plain) << loop;
                EXPECT_EQ(second, plainNext) << loop;
            }
            preferAvx2Loops(false);
        }
    }
}

// Taps along one row (a blur along it, each tap the next value) take a loop
// of their own on the widest loops: the same floats to the last bit as the
// plain loops, wherever the row starts, up to the widest kernel it takes
// and past it.
TEST(ColorChain, WeightedSumsAlongOneRowAgreeOnEveryLoop) {
    for (const double sigma : {1.5, 5.5, 8.0}) {
        const std::vector<float> weights = cascadeKernel(boxRadii(sigma));
        const int taps = static_cast<int>(weights.size());
        for (const int width : {5, 63, 64, 200, 1931})
            for (const int start : {0, 5}) {
                std::vector<float> row(static_cast<size_t>(start + width + taps - 1));
                for (size_t x = 0; x < row.size(); ++x)
                    row[x] = static_cast<float>((x * 104729 + 7919) % 1000) / 999.0f;
                std::vector<const float*> inputs;
                for (int k = 0; k < taps; ++k)
                    inputs.push_back(row.data() + start + k);
                const auto size = static_cast<size_t>(width);
                std::vector<float> plain(size);
                preferPlainLoops(true);
                weightedSum(inputs.data(), weights.data(), taps, plain.data(), width);
                preferPlainLoops(false);
                for (const bool avx2 : {false, true}) {
                    preferAvx2Loops(avx2);
                    std::vector<float> out(size);
                    weightedSum(inputs.data(), weights.data(), taps, out.data(), width);
                    EXPECT_EQ(out, plain)
                        << (avx2 ? "AVX2, " : "") << taps << " taps, " << width << " from " << start;
                }
                preferAvx2Loops(false);
            }
    }
}

TEST(ColorChain, TransparentPixelsStayTransparentAndAnEmptyChainChangesNothing) {
    Image picture = solidImage(36, 64, Color{0.2, 0.5, 0.9, 0.5});
    fill(mutableView(picture).cropped({0, 0, 36, 8}), Color::clear());
    const Image original = picture;
    applyColorChain(mutableView(picture), ColorChain{});
    EXPECT_EQ(std::memcmp(picture.data(), original.data(), picture.byteCount()), 0);

    ColorChain chain;
    chain.colorControls = ColorChain::ColorControls{1.2, 0, 0};
    applyColorChain(mutableView(picture), chain);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(picture.row(2)[c], 0);
    const uint8_t* p = picture.row(40);
    EXPECT_EQ(p[3], original.row(40)[3]);
    EXPECT_NEAR(p[0], p[1], 1);
    EXPECT_LE(p[2], p[3]);
}

TEST(ColorChain, BandsOfRowsMeetWithoutSeams) {
    // Mirrored top to bottom, with detail for the blurs to find; the bands of
    // rows the chain works in are not, so a seam between them breaks the mirror.
    const int w = 48, h = 500;
    Image picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int m = std::min(y, h - 1 - y);
            uint8_t* p = picture.row(y) + x * 4;
            p[0] = static_cast<uint8_t>((m * 13 + x * 3) % 256);
            p[1] = static_cast<uint8_t>(m % 7 < 3 ? 40 : 200);
            p[2] = static_cast<uint8_t>((m * m) % 251);
            p[3] = 255;
        }
    ColorChain chain;
    chain.linearLight = ColorChain::LinearLight{0.3, ColorChain::WhitePoint{5000, 10}, {}};
    chain.highlightShadow = ColorChain::HighlightShadow{0.7, 0.2, 5};
    chain.unsharpMask = ColorChain::UnsharpMask{8, 0.3};
    chain.colorControls = ColorChain::ColorControls{1.1, 1.2, 0};
    chain.sharpenLuminance = ColorChain::SharpenLuminance{0.5, 1.5};
    chain.vignette = ColorChain::Vignette{{w / 2.0, h / 2.0}, 200, 0.4, 0.5};
    const Image original = picture;
    applyColorChain(mutableView(picture), chain);
    EXPECT_NE(std::memcmp(picture.data(), original.data(), picture.byteCount()), 0);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w * 4; ++x)
            ASSERT_NEAR(picture.row(y)[x], picture.row(h - 1 - y)[x], 1) << "row " << y << ", byte " << x;
}

// Exposure and white balance read each channel's byte table near black and
// its straight line above, where the line starts at byte 11 (a gain of 1 or
// more), within the first 32 bytes or beyond them, and may start differently
// in each channel. The AVX2 loops give the plain loops' bytes for every byte
// of every channel, in groups of opaque pixels, groups broken by a
// translucent one and the columns past the last group.
TEST(ColorChain, EveryLoopDecodesAndEncodesEveryByteAlike) {
    const int w = 263, h = 24;
    Image picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = picture.row(y) + x * 4;
            const int alpha = (x + y) % 53 == 7 ? 90 + y : 255;
            p[0] = static_cast<uint8_t>(std::min((x + y * 37) % 256, alpha));
            p[1] = static_cast<uint8_t>(std::min((x * 3 + y) % 256, alpha));
            p[2] = static_cast<uint8_t>(std::min((255 - x + y * 11) % 256, alpha));
            p[3] = static_cast<uint8_t>(alpha);
        }
    using Light = ColorChain::LinearLight;
    const Light lights[] = {{1, {}, {}},
                            {-1, {}, {}},
                            {-3, {}, {}},
                            {-0.6, ColorChain::WhitePoint{3000, -60}, {}},
                            {0.2, ColorChain::WhitePoint{9000, 40}, {}}};
    for (const Light& light : lights) {
        ColorChain chain;
        chain.linearLight = light;
        // The widest loops the processor has, AVX2 ones and the plain ones.
        Image wide = picture, avx2 = picture, plain = picture;
        applyColorChain(mutableView(wide), chain);
        preferAvx2Loops(true);
        applyColorChain(mutableView(avx2), chain);
        preferAvx2Loops(false);
        preferPlainLoops(true);
        applyColorChain(mutableView(plain), chain);
        preferPlainLoops(false);
        EXPECT_NE(std::memcmp(wide.data(), picture.data(), picture.byteCount()), 0);
        for (int y = 0; y < h; ++y) {
            ASSERT_EQ(std::memcmp(wide.row(y), plain.row(y), static_cast<size_t>(w) * 4), 0)
                << "exposure " << light.exposure << ", row " << y;
            ASSERT_EQ(std::memcmp(avx2.row(y), plain.row(y), static_cast<size_t>(w) * 4), 0)
                << "exposure " << light.exposure << ", row " << y << ", AVX2";
        }
    }
}

// A picture with gradients, fine detail, and translucent and clear corners.
Image referencePicture() {
    const int w = 160, h = 90;
    Image picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = picture.row(y) + x * 4;
            const int alpha = x < 20 && y < 15 ? 0 : (x >= 140 && y >= 75 ? 128 : 255);
            const int blue = (x * 3 + y * 5) % 256, green = (x / 4 + y / 3) % 2 ? 220 : 30,
                      red = (x * y) % 256;
            p[0] = static_cast<uint8_t>(blue * alpha / 255);
            p[1] = static_cast<uint8_t>(green * alpha / 255);
            p[2] = static_cast<uint8_t>(red * alpha / 255);
            p[3] = static_cast<uint8_t>(alpha);
        }
    return picture;
}

TEST(ColorChain, EveryStageTogetherKeepsItsOutput) {
    // The output of the whole chain worked out exactly (test::referenceColorChain);
    // the chain must stay within 2 of it on every channel.
    Image picture = referencePicture();
    ColorChain chain;
    chain.straighten = ColorChain::Straighten{3, 1.1};
    chain.linearLight = ColorChain::LinearLight{0.1, ColorChain::WhitePoint{5200, 8}, {}};
    chain.highlightShadow = ColorChain::HighlightShadow{0.6, 0.3, 7};
    chain.toneCurve = ColorChain::ToneCurve{{{0, 0}, {0.25, 0.25}, {0.5, 0.53}, {0.75, 0.82}, {1, 1}}};
    chain.colorMatrix =
        ColorChain::ColorMatrix{{{{1.05, 0.02, 0}, {0, 1.04, 0}, {0.01, 0, 1.06}}}, {-0.04, -0.03, -0.05}};
    chain.unsharpMask = ColorChain::UnsharpMask{9, 0.4};
    chain.colorControls = ColorChain::ColorControls{1.1, 1.2, 0.02};
    chain.vibrance = ColorChain::Vibrance{0.4};
    chain.sharpenLuminance = ColorChain::SharpenLuminance{0.8, 1.5};
    chain.vignette = ColorChain::Vignette{{80, 45}, 70, 0.5, 0.6};
    applyColorChain(mutableView(picture), chain);
    const auto expected = test::readFile(test::fixture("colour/all-stages-160x90.bgra"));
    const size_t rowBytes = static_cast<size_t>(picture.width()) * 4;
    ASSERT_EQ(expected.size(), rowBytes * picture.height());
    for (int y = 0; y < picture.height(); ++y)
        for (size_t x = 0; x < rowBytes; ++x)
            ASSERT_NEAR(picture.row(y)[x], expected[y * rowBytes + x], 2) << "row " << y << ", byte " << x;
}

TEST(ColorChain, StraighteningAndColourAreOnePass) {
    // The colour stages read the picture turned, in float, with nothing
    // rounded between: the chain stays within 2 of the exact one, alpha
    // included, for widths that leave pixels past the last group of four or
    // eight and tilts that reach past the edges.
    Image source = referencePicture();
    const Image narrower = cropped(source, {0, 0, 157, 90});
    for (const Image& picture : {source, narrower})
        for (const double degrees : {3.0, -11.0}) {
            ColorChain both;
            both.straighten = ColorChain::Straighten{degrees, degrees > 0 ? 1.1 : 1.0};
            both.toneCurve = ColorChain::ToneCurve{{{0, 0}, {0.25, 0.2}, {0.5, 0.55}, {0.75, 0.8}, {1, 1}}};
            both.sharpenLuminance = ColorChain::SharpenLuminance{0.8, 1.5};
            Image together = picture;
            applyColorChain(mutableView(together), both);
            const Image exact = test::referenceColorChain(view(picture), both);
            EXPECT_LE(test::largestDifference(view(together), view(exact)), 2)
                << "width " << picture.width() << ", " << degrees << "°";
        }
}

TEST(ColorChain, ReadingASeparateSourceGivesTheBytesOfTheChainInPlace) {
    // Turning and colour, colour alone (its narrow blur across band
    // boundaries), turning alone and nothing.
    ColorChain turnedAndColoured, coloured, turnedOnly;
    turnedAndColoured.straighten = ColorChain::Straighten{-4, 1.1};
    turnedAndColoured.highlightShadow = ColorChain::HighlightShadow{0.7, 0.3, 6};
    turnedAndColoured.sharpenLuminance = ColorChain::SharpenLuminance{0.8, 1.5};
    coloured.toneCurve = ColorChain::ToneCurve{{{0, 0}, {0.25, 0.2}, {0.5, 0.55}, {0.75, 0.8}, {1, 1}}};
    coloured.sharpenLuminance = ColorChain::SharpenLuminance{0.8, 1.5};
    turnedOnly.straighten = ColorChain::Straighten{7, 1.2};
    const Image source = cropped(referencePicture(), {0, 0, 157, 90});
    ColorChainBuffers buffers;
    for (const ColorChain& chain : {turnedAndColoured, coloured, turnedOnly, ColorChain{}}) {
        Image inPlace = source, apart = solidImage(source.width(), source.height(), Color::clear());
        applyColorChain(mutableView(inPlace), chain, buffers);
        applyColorChain(view(source), mutableView(apart), chain, buffers);
        EXPECT_EQ(std::memcmp(apart.data(), inPlace.data(), apart.byteCount()), 0)
            << "straightened " << chain.straighten.has_value() << ", coloured " << chain.changesColor();
    }
    Image smaller(source.width(), source.height() - 1);
    EXPECT_THROW(applyColorChain(view(source), mutableView(smaller), coloured, buffers),
                 std::invalid_argument);
}

// A vignette centred on the picture reads its factors from a quarter kept for
// the look, mirrored into the other three. Against the same vignette a
// hundredth of a pixel off centre, worked out pixel by pixel: on even and odd
// sizes, rows and columns of one pixel; one set of buffers through every
// case, so factors kept for another size or vignette would show.
TEST(ColorChain, AKeptVignetteMirrorsIntoEveryQuarter) {
    const std::pair<int, int> sizes[] = {{160, 90}, {159, 89}, {157, 1}, {1, 37}, {33, 20}, {160, 90}};
    const double intensities[] = {0.6, -0.5};
    ColorChainBuffers buffers;
    for (const auto& [w, h] : sizes)
        for (const double intensity : intensities)
            for (const double falloff : {0.6, 1.4}) {
                const Image picture = cropped(referencePicture(), {0, 0, w, h});
                ColorChain kept;
                kept.vignette =
                    ColorChain::Vignette{{w / 2.0, h / 2.0}, 0.3 * std::hypot(w, h), intensity, falloff};
                ColorChain offCentre = kept;
                offCentre.vignette->center.x += 0.01;
                Image mirrored = picture, worked = picture;
                applyColorChain(mutableView(mirrored), kept, buffers);
                applyColorChain(mutableView(worked), offCentre);
                EXPECT_LE(test::largestDifference(view(mirrored), view(worked)), 1)
                    << w << "x" << h << ", intensity " << intensity << ", falloff " << falloff;
            }
}

// The widest loops the processor has, the AVX2 ones and the plain ones give
// the same bytes for every stage but the curve (read by eighths on the vector
// loops and from a table on the plain ones): turned or not, through the
// linear-light tables or not, on a real frame, on saturated hues fading to clear and
// at widths with pixels past the last group of eight or sixteen.
TEST(ColorChain, EveryLoopGivesTheSameBytesForEveryStageButTheCurve) {
    const auto everyStage = [](double w, double h) {
        ColorChain chain;
        chain.linearLight = ColorChain::LinearLight{0.4, ColorChain::WhitePoint{5600, 6}, {}};
        chain.highlightShadow = ColorChain::HighlightShadow{0.7, 0.3, 10.8};
        chain.colorMatrix = ColorChain::ColorMatrix{{{{1.03, 0.02, 0}, {0, 1.03, 0}, {0, -0.01, 1.03}}},
                                                    {-0.03, -0.02, -0.03}};
        chain.unsharpMask = ColorChain::UnsharpMask{27, 0.27};
        chain.colorControls = ColorChain::ColorControls{1.15, 1.2, 0.02};
        chain.vibrance = ColorChain::Vibrance{0.3};
        chain.sharpenLuminance = ColorChain::SharpenLuminance{0.6, 1.5};
        chain.vignette = ColorChain::Vignette{{w / 2, h / 2}, 0.3 * std::hypot(w, h), 0.3, 0.6};
        return chain;
    };
    ColorChainBuffers buffers;
    for (const auto& [name, whole] : test::colorTestPictures())
        for (const int trim : {0, 5, 11}) {
            const Image picture = cropped(whole, {0, 0, whole.width() - trim, whole.height() - trim / 2});
            const double w = picture.width(), h = picture.height();
            ColorChain all = everyStage(w, h);
            ColorChain turned = all;
            turned.straighten = ColorChain::Straighten{2, 1.08};
            // The linear-light lines start within the first 16 bytes, the
            // first 32 and beyond them.
            ColorChain darkened = turned, farDarker = turned;
            darkened.linearLight = ColorChain::LinearLight{-0.6, ColorChain::WhitePoint{3000, -60}, {}};
            farDarker.linearLight = ColorChain::LinearLight{-3, {}, {}};
            // The same lines on rows decoded unturned, and decoding that only scales.
            ColorChain darkenedUnturned = darkened, farDarkerUnturned = farDarker, scaledOnly = all;
            darkenedUnturned.straighten.reset();
            farDarkerUnturned.straighten.reset();
            scaledOnly.linearLight.reset();
            ColorChain gainThenMatrix = all;
            gainThenMatrix.highlightShadow->radius = 1.5;
            gainThenMatrix.unsharpMask.reset();
            gainThenMatrix.vibrance->amount = -0.6;
            ColorChain narrowDetail = all;
            narrowDetail.unsharpMask->radius = 2;
            narrowDetail.sharpenLuminance.reset();
            narrowDetail.vignette->intensity = -0.4;
            // Sharpening on the band's blur encoded with no vignette after it.
            ColorChain narrowDetails;
            narrowDetails.unsharpMask = ColorChain::UnsharpMask{2, 0.27};
            narrowDetails.sharpenLuminance = all.sharpenLuminance;
            for (const auto& [setting, chain] :
                 {std::pair{"every stage", all}, std::pair{"turned", turned},
                  std::pair{"turned and darkened", darkened}, std::pair{"turned, far darker", farDarker},
                  std::pair{"darkened", darkenedUnturned}, std::pair{"far darker", farDarkerUnturned},
                  std::pair{"no linear light", scaledOnly},
                  std::pair{"a narrow tone mask before the matrix", gainThenMatrix},
                  std::pair{"a narrow unsharp mask", narrowDetail},
                  std::pair{"sharpening with no vignette", narrowDetails}}) {
                Image wide = picture, avx2 = picture, plain = picture;
                applyColorChain(mutableView(wide), chain, buffers);
                preferAvx2Loops(true);
                applyColorChain(mutableView(avx2), chain, buffers);
                preferAvx2Loops(false);
                preferPlainLoops(true);
                applyColorChain(mutableView(plain), chain, buffers);
                preferPlainLoops(false);
                for (int y = 0; y < picture.height(); ++y) {
                    const size_t bytes = picture.width() * size_t{4};
                    ASSERT_EQ(std::memcmp(wide.row(y), plain.row(y), bytes), 0)
                        << setting << " on " << name << " of " << w << "x" << h << ", row " << y;
                    ASSERT_EQ(std::memcmp(avx2.row(y), plain.row(y), bytes), 0)
                        << setting << " on " << name << " of " << w << "x" << h << ", row " << y << ", AVX2";
                }
            }
        }
}

} // namespace
} // namespace vexa::image

namespace vexa::image {
namespace {

// A grid row read back at 2 and 4 times its width, by the widest loops, the
// AVX2 ones and the plain ones: each pixel is the linear mix of the cells
// around its place, (x + ½) / factor + ½ along the row with its ring cells,
// so the pixels near either end mix the ring in.
template <int factor> void expectWidenedRowsMixTheCellsAroundEachPixel() {
    for (const auto& [plain, avx2] :
         {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}}) {
        preferPlainLoops(plain);
        preferAvx2Loops(avx2);
        for (int width = 1; width < 100; ++width) {
            const int count = (width + factor - 1) / factor + 2;
            std::vector<float> ring(static_cast<size_t>(count)), out(static_cast<size_t>(width));
            for (int i = 0; i < count; ++i)
                ring[i] = static_cast<float>((i * 37) % 11) / 7;
            widen<factor>(ring.data(), count, out.data(), width);
            for (int x = 0; x < width; ++x) {
                const float at = (x + 0.5f) / factor + 0.5f;
                const int i = static_cast<int>(at);
                const float expected = ring[i] + (ring[i + 1] - ring[i]) * (at - i);
                EXPECT_FLOAT_EQ(out[x], expected) << x << " of " << width << " by " << factor;
            }
        }
    }
    preferPlainLoops(false);
    preferAvx2Loops(false);
}

// The picture the wide blurs gather from, reduced by 4: straight from the
// picture for a wide unsharp mask alone, averaged again from the picture
// reduced by 2 behind a tone mask. Either way each cell is the mean of its
// 4 × 4 block (cut short at the edges), its ring the edge lines' means along
// them, on both loops.
TEST(ColorChain, APictureReducedByFourHoldsItsBlockMeansAndEdgeLines) {
    ColorChain alone;
    alone.unsharpMask = ColorChain::UnsharpMask{27, 0.5};
    ColorChain behindToneMask = alone;
    behindToneMask.highlightShadow = ColorChain::HighlightShadow{0.8, 0.3, 10.8};
    for (const auto& [w, h] : {std::pair{64, 36}, std::pair{61, 35}}) {
        Image picture(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    picture.row(y)[x * 4 + c] =
                        static_cast<uint8_t>((x * 37 + y * 101 + c * 53 + x * y) % 256);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture.row(y)[x * 4 + 3] = 255;
        const int across = (w + 3) / 4 + 2, down = (h + 3) / 4 + 2;
        // Ring index i's pixels along an extent: the edge line alone at either end.
        const auto span = [](int i, int count, int extent) {
            if (i == 0) return std::pair{0, 1};
            if (i == count - 1) return std::pair{extent - 1, extent};
            return std::pair{(i - 1) * 4, std::min(extent, i * 4)};
        };
        for (const ColorChain& chain : {alone, behindToneMask})
            for (const bool plain : {false, true}) {
                preferPlainLoops(plain);
                ColorChainBuffers buffers;
                Image out = picture;
                applyColorChain(mutableView(out), chain, buffers);
                // Averaged again, it is kept apart from the picture reduced by 2.
                const auto& planes = buffers.planes();
                const std::vector<uint8_t>& reduced = chain.highlightShadow ? planes.coarser : planes.reduced;
                ASSERT_EQ(reduced.size(), static_cast<size_t>(across) * down * 4);
                for (int r = 0; r < down; ++r)
                    for (int k = 0; k < across; ++k)
                        for (int c = 0; c < 4; ++c) {
                            const auto [y0, y1] = span(r, down, h);
                            const auto [x0, x1] = span(k, across, w);
                            double sum = 0;
                            for (int y = y0; y < y1; ++y)
                                for (int x = x0; x < x1; ++x)
                                    sum += picture.row(y)[x * 4 + c];
                            const double mean = sum / ((y1 - y0) * (x1 - x0));
                            EXPECT_NEAR(reduced[(static_cast<size_t>(r) * across + k) * 4 + c], mean, 1.0)
                                << w << "x" << h << (chain.highlightShadow ? " behind the tone mask" : "")
                                << (plain ? ", plain" : "") << ", cell " << k << ", " << r;
                        }
            }
    }
    preferPlainLoops(false);
}

// The picture reduced by 4 for a later blur is averaged from the one reduced
// by 2 as its rows are made, in bands: each cell is the mean of the finer
// cells it covers, weighed by the pixels they stand for, ring included,
// whether the picture is turned or not and opaque or not.
TEST(ColorChain, APictureReducedByFourAveragesTheOneReducedByTwoAsItIsMade) {
    ColorChain flat;
    flat.highlightShadow = ColorChain::HighlightShadow{0.8, 0.3, 10.8};
    flat.unsharpMask = ColorChain::UnsharpMask{27, 0.5};
    ColorChain turned = flat;
    turned.straighten = ColorChain::Straighten{2, 1.08};
    // The larger is reduced and turned in more than one band; both have an odd number of cells
    // reduced by 2.
    for (const auto& [w, h] : {std::pair{2902, 1522}, std::pair{61, 35}})
        for (const bool clear : {false, true}) {
            Image picture(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* p = picture.row(y) + x * 4;
                    const int alpha = clear && (x / 3 + y / 5) % 4 == 0 ? (x * 7 + y * 3) % 256 : 255;
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<uint8_t>((x * 37 + y * 101 + c * 53 + x * y) % 256 * alpha / 255);
                    p[3] = static_cast<uint8_t>(alpha);
                }
            const int finerWidth = (w + 1) / 2, finerHeight = (h + 1) / 2;
            const int across = (w + 3) / 4 + 2, down = (h + 3) / 4 + 2;
            // Finer ring indices under coarser ring index i, and the pixels one stands for.
            const auto under = [](int i, int count, int finer) {
                if (i == 0) return std::pair{0, 1};
                if (i == count - 1) return std::pair{finer + 1, finer + 2};
                return std::pair{1 + (i - 1) * 2, std::min(finer + 1, 1 + i * 2)};
            };
            const auto pixels = [](int j, int finer, int extent) {
                return j == 0 || j == finer + 1 ? 1 : std::min(2, extent - (j - 1) * 2);
            };
            for (const ColorChain& chain : {flat, turned}) {
                ColorChainBuffers buffers;
                Image out(w, h);
                applyColorChain(view(picture), mutableView(out), chain, buffers);
                const auto& planes = buffers.planes();
                ASSERT_EQ(planes.coarser.size(), static_cast<size_t>(across) * down * 4);
                const size_t finerStride = static_cast<size_t>(finerWidth + 2) * 4;
                ASSERT_GE(planes.reduced.size(), finerStride * (finerHeight + 2));
                for (int r = 0; r < down; ++r)
                    for (int k = 0; k < across; ++k)
                        for (int c = 0; c < 4; ++c) {
                            const auto [y0, y1] = under(r, down, finerHeight);
                            const auto [x0, x1] = under(k, across, finerWidth);
                            double sum = 0, weight = 0;
                            for (int y = y0; y < y1; ++y)
                                for (int x = x0; x < x1; ++x) {
                                    const int share = pixels(y, finerHeight, h) * pixels(x, finerWidth, w);
                                    sum += share * planes.reduced[y * finerStride + x * 4 + c];
                                    weight += share;
                                }
                            ASSERT_NEAR(planes.coarser[(static_cast<size_t>(r) * across + k) * 4 + c],
                                        sum / weight, 0.51)
                                << w << "x" << h << (clear ? " with clear pixels" : "")
                                << (chain.straighten ? ", turned" : "") << ", cell " << k << ", " << r;
                        }
            }
        }
}

TEST(ColorChain, AWidenedGridRowMixesTheCellsAroundEachPixel) {
    expectWidenedRowsMixTheCellsAroundEachPixel<2>();
    expectWidenedRowsMixTheCellsAroundEachPixel<4>();
}

} // namespace
} // namespace vexa::image
