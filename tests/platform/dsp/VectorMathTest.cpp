/*
 * Checks the vector helpers on small inputs whose results can be worked out by hand: sums and
 * means, element-wise products, a matrix product and a filter that skips positions. Output buffers
 * are sized by the caller before the call.
 */
#include "platform/dsp/VectorMath.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace vexa::dsp {
namespace {

TEST(VectorMath, ReductionsOverOddLengthsAndEmptyInput) {
    // 21 elements do not divide evenly into groups of 4 or 8, so leftover elements must be counted
    // too. Their squares add up to 3311.
    std::vector<float> x(21);
    std::iota(x.begin(), x.end(), 1.0f); // 1 … 21
    EXPECT_FLOAT_EQ(sum(x), 231);
    EXPECT_FLOAT_EQ(mean(x), 11);
    EXPECT_FLOAT_EQ(meanSquare(x), 3311.0f / 21);
    EXPECT_FLOAT_EQ(rms(x), std::sqrt(3311.0f / 21));
    EXPECT_FLOAT_EQ(dot(x, x), 3311);
    const std::vector<float> empty;
    EXPECT_EQ(mean(empty), 0);
    EXPECT_EQ(meanSquare(empty), 0);
    EXPECT_EQ(rms(empty), 0);
    EXPECT_EQ(dot(empty, x), 0);
}

TEST(VectorMath, ElementWiseProductsAndMagnitudes) {
    const std::vector<float> a = {3, -1, 2}, b = {4, 5, 0.5f};
    std::vector<float> product(3), magnitude(3);
    multiply(a, b, product);
    magnitudes(a, b, magnitude);
    EXPECT_EQ(product, (std::vector<float>{12, -5, 1}));
    EXPECT_FLOAT_EQ(magnitude[0], 5);
    EXPECT_FLOAT_EQ(magnitude[1], std::sqrt(26.0f));
    EXPECT_FLOAT_EQ(magnitude[2], std::sqrt(4.25f));
}

TEST(VectorMath, MatrixProductRowByRow) {
    // (2 × 3) · (3 × 2), with a zero weight that the product skips.
    const std::vector<float> a = {1, 0, 2, -1, 3, 1};
    const std::vector<float> b = {1, 2, 3, 4, 5, 6};
    // Filled with 99 so that adding to the old contents instead of replacing them would show.
    std::vector<float> c(4, 99);
    matrixMultiply(a, b, c, 2, 3, 2);
    // The first row is 1·1 + 0·3 + 2·5 = 11 and 1·2 + 0·4 + 2·6 = 14.
    EXPECT_EQ(c, (std::vector<float>{11, 14, 13, 16}));
}

TEST(VectorMath, DecimatingDotFiltersEveryNthPosition) {
    std::vector<float> input(10);
    std::iota(input.begin(), input.end(), 0.0f);
    const std::vector<float> taps = {1, 10, 100};
    std::vector<float> out(4);
    decimatingDot(input, 2, taps, out); // starts 0, 2, 4, 6
    // The second value starts at input 2: 2·1 + 3·10 + 4·100 = 432.
    EXPECT_EQ(out, (std::vector<float>{210, 432, 654, 876}));
    // Three taps fit at 8 places in 10 samples.
    std::vector<float> every(8);
    decimatingDot(input, 1, taps, every);
    EXPECT_EQ(every[7], 7 + 80 + 900);
}

} // namespace
} // namespace vexa::dsp
