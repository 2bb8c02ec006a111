#include "platform/image/ColorChain.h"
#include "platform/image/VectorChoice.h"
#include "support/ColorReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vexa::image {
namespace {

struct Setting {
    std::string name;
    ColorChain chain;
};

// Every stage as the renderer makes it for a 1080p lane, all at once.
ColorChain everyStage(Size size) {
    ColorChain chain;
    chain.linearLight = ColorChain::LinearLight{0.4, ColorChain::WhitePoint{5600, 6}, {}};
    chain.highlightShadow = ColorChain::HighlightShadow{0.7, 0.3, 10.8};
    chain.toneCurve = ColorChain::ToneCurve{{{0, 0}, {0.25, 0.25}, {0.5, 0.515}, {0.75, 0.8}, {1, 1}}};
    chain.colorMatrix =
        ColorChain::ColorMatrix{{{{1.03, 0, 0}, {0, 1.03, 0}, {0, 0, 1.03}}}, {-0.03, -0.03, -0.03}};
    chain.unsharpMask = ColorChain::UnsharpMask{27, 0.27};
    chain.colorControls = ColorChain::ColorControls{1.15, 1.2, 0};
    chain.vibrance = ColorChain::Vibrance{0.3};
    chain.sharpenLuminance = ColorChain::SharpenLuminance{0.6, 1.5};
    chain.vignette = ColorChain::Vignette{
        {size.width / 2, size.height / 2}, 0.42 * std::hypot(size.width, size.height), 0.3, 0.6};
    return chain;
}

// Each stage alone at the ends of what the renderer asks of it (blurs both
// wide, read from reduced grids, and narrow, blurred band by band), then
// all of them together.
std::vector<Setting> settings(Size size) {
    std::vector<Setting> table;
    const auto add = [&](std::string name, auto member, auto value) {
        ColorChain chain;
        chain.*member = value;
        table.push_back({std::move(name), chain});
    };
    using C = ColorChain;
    add("turned right", &C::straighten, C::Straighten{10, 1.22});
    add("turned left", &C::straighten, C::Straighten{-4.5, 1.1});
    add("exposure up", &C::linearLight, C::LinearLight{2, {}, {}});
    add("exposure down", &C::linearLight, C::LinearLight{-2, {}, {}});
    add("warm and green", &C::linearLight, C::LinearLight{0, C::WhitePoint{10000, 60}, {}});
    add("cool and magenta", &C::linearLight, C::LinearLight{0, C::WhitePoint{3000, -60}, {}});
    add("highlights down, shadows up", &C::highlightShadow, C::HighlightShadow{0, 1, 10.8});
    add("shadows down", &C::highlightShadow, C::HighlightShadow{1, -1, 10.8});
    add("tone mask narrow", &C::highlightShadow, C::HighlightShadow{0.2, 0.8, 1.5});
    add("highlights up", &C::toneCurve,
        C::ToneCurve{{{0, 0}, {0.25, 0.25}, {0.5, 0.53}, {0.75, 0.85}, {1, 1}}});
    add("curve off the eighths", &C::toneCurve,
        C::ToneCurve{{{0, 0.05}, {0.3, 0.2}, {0.5, 0.5}, {0.7, 0.85}, {1, 0.95}}});
    add("black point", &C::colorMatrix,
        C::ColorMatrix{{{{1 / 0.94, 0, 0}, {0, 1 / 0.94, 0}, {0, 0, 1 / 0.94}}},
                       {-0.06 / 0.94, -0.06 / 0.94, -0.06 / 0.94}});
    add("channels mixed", &C::colorMatrix,
        C::ColorMatrix{{{{0.8, 0.3, -0.1}, {0.1, 0.9, 0.1}, {-0.2, 0.2, 1.1}}}, {0.02, -0.01, 0.03}});
    add("dehaze wide", &C::unsharpMask, C::UnsharpMask{27, 0.55});
    add("dehaze narrow", &C::unsharpMask, C::UnsharpMask{2, 0.55});
    add("contrast and saturation up", &C::colorControls, C::ColorControls{1.45, 2.15, 0});
    add("grey and flat", &C::colorControls, C::ColorControls{0.5, 0, 0});
    add("brightness", &C::colorControls, C::ColorControls{1.1, 1, 0.08});
    add("vibrance up", &C::vibrance, C::Vibrance{1});
    add("vibrance down", &C::vibrance, C::Vibrance{-1});
    add("sharpened", &C::sharpenLuminance, C::SharpenLuminance{1.2, 1.5});
    add("sharpened wide", &C::sharpenLuminance, C::SharpenLuminance{1.2, 4});
    add("vignette", &C::vignette,
        C::Vignette{{size.width / 2, size.height / 2}, 0.42 * std::hypot(size.width, size.height), 1, 0.6});
    // Small and off centre: rows wholly beyond it, rows that cross its middle,
    // its floor on both sides of the soft edge.
    add("vignette small and off centre", &C::vignette,
        C::Vignette{{size.width * 0.4 + 0.3, size.height * 0.45 + 0.2}, 0.2 * size.height, -0.8, 0.35});
    add("vignette softer than it is wide", &C::vignette,
        C::Vignette{{size.width / 2, size.height / 2}, 0.3 * size.height, 0.7, 1.4});
    ColorChain turnedAndExposed;
    turnedAndExposed.straighten = ColorChain::Straighten{-7, 1.15};
    turnedAndExposed.linearLight = ColorChain::LinearLight{1.5, ColorChain::WhitePoint{3000, -60}, {}};
    table.push_back({"turned, exposed and cooled", turnedAndExposed});
    ColorChain all = everyStage(size);
    table.push_back({"every colour stage", all});
    // The highlight and shadow gain right before the linear steps, its blur
    // wide and then narrow (blurred band by band).
    ColorChain noCurve = everyStage(size);
    noCurve.toneCurve.reset();
    table.push_back({"every colour stage but the curve", noCurve});
    ColorChain gainAndMatrix;
    gainAndMatrix.highlightShadow = ColorChain::HighlightShadow{0.4, 0.6, 1.5};
    gainAndMatrix.colorMatrix = all.colorMatrix;
    table.push_back({"narrow tone mask and a black point", gainAndMatrix});
    all.straighten = ColorChain::Straighten{2, 1.08};
    table.push_back({"every stage", all});
    // Two wide blurs reduced by different factors, then a narrow one.
    ColorChain mixed = everyStage(size);
    mixed.highlightShadow->radius = 4;
    table.push_back({"blurs of every width", mixed});
    return table;
}

// Each picture under each setting `only` names (every one when it is empty),
// on the plain loops or the AVX2 ones as `plainLoops` lists.
void expectWithinTwoOfTheExactChain(const std::vector<test::NamedPicture>& pictures,
                                    const std::vector<bool>& plainLoops,
                                    const std::vector<std::string>& only = {}) {
    ColorChainBuffers buffers;
    for (const auto& [pictureName, picture] : pictures)
        for (const auto& [settingName, chain] :
             settings({static_cast<double>(picture.width()), static_cast<double>(picture.height())})) {
            if (!only.empty() && std::ranges::find(only, settingName) == only.end()) continue;
            const Image exact = test::referenceColorChain(view(picture), chain);
            for (const bool plain : plainLoops) {
                preferPlainLoops(plain);
                Image fast = picture;
                applyColorChain(mutableView(fast), chain, buffers);
                EXPECT_LE(test::largestDifference(view(fast), view(exact)), 2)
                    << settingName << " on " << pictureName << " of " << picture.width() << "x"
                    << picture.height() << (plain ? ", plain loops" : "");
            }
        }
    preferPlainLoops(false);
}

TEST(ColorChainAccuracy, EveryStageStaysWithinTwoOfTheExactChain) {
    expectWithinTwoOfTheExactChain(test::colorTestPictures(), {false});
}

// Processors without AVX2 run the plain loops: they are held to the same table.
TEST(ColorChainAccuracy, ThePlainLoopsStayWithinTwoOfTheExactChainToo) {
    expectWithinTwoOfTheExactChain(test::colorTestPictures(), {true});
}

// Sizes that cut the last cells of the reduced grids short, under the wide
// blurs reduced by 4: alone, averaged further from a grid reduced by 2 (the
// tone mask's) or from a full-size one, turned.
TEST(ColorChainAccuracy, GridsCutShortAtTheEdgesStayWithinTwoToo) {
    std::vector<test::NamedPicture> pictures;
    for (const auto& [name, whole] : test::colorTestPictures())
        pictures.push_back({name, cropped(whole, {1, 2, whole.width() - 3, whole.height() - 5})});
    expectWithinTwoOfTheExactChain(
        pictures, {false, true},
        {"dehaze wide", "every colour stage", "every stage", "blurs of every width"});
}

TEST(ColorChainAccuracy, AChainWithNothingEnabledLeavesEveryByte) {
    for (const auto& [name, picture] : test::colorTestPictures()) {
        Image same = picture;
        applyColorChain(mutableView(same), ColorChain{});
        EXPECT_EQ(std::memcmp(same.data(), picture.data(), picture.byteCount()), 0) << name;
    }
}

} // namespace
} // namespace vexa::image
