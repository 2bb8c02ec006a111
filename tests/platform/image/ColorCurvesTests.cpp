#include "platform/image/ColorCurves.h"
#include "platform/image/VectorChoice.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace vexa::image {
namespace {

TEST(ColorCurves, EighthsCurveReadsAsTheTable) {
    // The renderer's curve, a steep S, one with raised ends and one flat
    // before its first point and past its last, each read over 0...1 and
    // beyond, including values no picture should hold.
    const ColorChain::ToneCurve curves[] = {
        {{{0, 0}, {0.25, 0.25}, {0.5, 0.53}, {0.75, 0.82}, {1, 1}}},
        {{{0, 0}, {0.125, 0.02}, {0.5, 0.5}, {0.875, 0.98}, {1, 1}}},
        {{{0, 0.1}, {0.25, 0.2}, {0.5, 0.6}, {0.75, 0.8}, {1, 0.9}}},
        {{{0.125, 0.05}, {0.25, 0.3}, {0.375, 0.4}, {0.625, 0.7}, {0.875, 0.95}}},
    };
    // The values no picture should hold come first, so eight at a time read them too.
    std::vector<float> inputs = {std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    for (int i = -200; i <= 4200; ++i)
        inputs.push_back(static_cast<float>(i) / 4000);
    // Read sixteen at a time where the processor can, and eight at a time.
    for (const bool avx2 : {false, true}) {
        preferAvx2Loops(avx2);
        for (const auto& curve : curves) {
            const auto eighths = EighthsCurve::of(curve);
            if (!eighths) GTEST_SKIP() << "no AVX2 on this processor";
            const Table table(toneSpline(curve), [](float v) { return v > 1 ? 1.0f : 0.0f; });
            std::vector<float> read = inputs, expected = inputs;
            eighths->applyTo(read.data(), static_cast<int>(read.size()));
            table.applyTo(expected.data(), static_cast<int>(expected.size()));
            for (size_t i = 0; i < inputs.size(); ++i)
                ASSERT_NEAR(read[i], expected[i], 2e-5)
                    << "input " << inputs[i] << ", curve through " << curve[2].y << (avx2 ? ", AVX2" : "");
        }
    }
    preferAvx2Loops(false);
}

// Sixteen at a time and eight at a time give the same floats, so a machine's
// vector width changes no byte of a graded picture, and so does one by one
// (a row's last few values) within 0...1; a curve from 0 to 1 reads 1 and
// beyond a little below its top eight or more at a time.
TEST(ColorCurves, EighthsCurveReadsTheSameAtEveryWidth) {
    const ColorChain::ToneCurve curves[] = {
        {{{0, 0}, {0.25, 0.25}, {0.5, 0.515}, {0.75, 0.8}, {1, 1}}},
        {{{0, 0.1}, {0.25, 0.2}, {0.5, 0.6}, {0.75, 0.8}, {1, 0.9}}},
    };
    std::vector<float> inputs, gains;
    for (int i = -100; i <= 4100; ++i) {
        inputs.push_back(static_cast<float>(i) / 4000);
        gains.push_back(0.5f + static_cast<float>(i % 97) / 97);
    }
    const std::array<const float*, 2> withAndWithoutGains = {nullptr, gains.data()};
    for (const auto& curve : curves) {
        const auto eighths = EighthsCurve::of(curve);
        if (!eighths) GTEST_SKIP() << "no AVX2 and fused multiply-add on this processor";
        for (const float* gain : withAndWithoutGains) {
            std::vector<float> sixteen = inputs, eight = inputs, oneByOne = inputs;
            eighths->applyTo(sixteen.data(), static_cast<int>(sixteen.size()), gain);
            preferAvx2Loops(true);
            eighths->applyTo(eight.data(), static_cast<int>(eight.size()), gain);
            preferAvx2Loops(false);
            for (size_t i = 0; i < oneByOne.size(); ++i)
                eighths->applyTo(&oneByOne[i], 1, gain ? gain + i : nullptr);
            for (size_t i = 0; i < inputs.size(); ++i) {
                const std::string at = "input " + std::to_string(inputs[i]) + (gain ? " with gains" : "");
                ASSERT_EQ(sixteen[i], eight[i]) << at;
                const float read = gain ? inputs[i] * gain[i] : inputs[i];
                if (read >= 0 && read < 1) {
                    ASSERT_EQ(eight[i], oneByOne[i]) << at << ", one by one";
                }
            }
        }
    }
}

TEST(ColorCurves, CurvesOffTheEighthsKeepTheTable) {
    const ColorChain::ToneCurve offGrid{{{0, 0}, {0.3, 0.25}, {0.5, 0.5}, {0.75, 0.8}, {1, 1}}};
    const ColorChain::ToneCurve sharedInput{{{0, 0}, {0.5, 0.2}, {0.5, 0.8}, {0.75, 0.9}, {1, 1}}};
    EXPECT_FALSE(EighthsCurve::of(offGrid));
    EXPECT_FALSE(EighthsCurve::of(sharedInput));
}

} // namespace
} // namespace vexa::image
