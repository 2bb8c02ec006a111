/*
 * Checks the real-input FFT against a plain DFT computed in double precision, then with a windowed
 * tone whose peak is known in advance, then for refused sizes and use from many threads. The
 * transform returns twice the DFT, packed into n/2 slots, and the expected values below carry that
 * factor of 2. The window that scales the tone is checked by itself at the end.
 */
#include "platform/dsp/RealFFT.h"

#include "platform/dsp/VectorMath.h"
#include "platform/dsp/Window.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vexa::dsp {
namespace {

// The slow but simple reference. A real input needs only bins 0 to n/2, since the others are their
// mirrored conjugates.
std::vector<std::complex<double>> directDFT(const std::vector<float>& x) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> spectrum(n / 2 + 1);
    // The phase uses k * t modulo n, which gives the same angle but keeps it within one turn, so
    // precision holds for large n.
    for (std::size_t k = 0; k <= n / 2; ++k)
        for (std::size_t t = 0; t < n; ++t)
            spectrum[k] += static_cast<double>(x[t]) *
                           std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k * t % n) / n);
    return spectrum;
}

// A fixed seed gives the same samples on every call, so threads and reruns compare like with like.
std::vector<float> noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> x(n);
    for (float& v : x)
        v = uniform(random);
    return x;
}

TEST(RealFFT, PacksTwiceTheDFTWithNyquistInTheFirstImaginarySlot) {
    // 2 leaves only the packed slot 0, and 96 is not a power of two.
    for (std::size_t n : {2u, 16u, 2048u, 96u}) {
        const std::vector<float> x = noise(n, static_cast<unsigned>(n));
        const auto expected = directDFT(x);
        RealFFT fft(n);
        // Bins 0 and n/2 of a real signal have no imaginary part, so n/2 + 1 bins fit in n/2 slots
        // with the last one stored in im[0].
        std::vector<float> re(n / 2), im(n / 2), mag(n / 2);
        fft.forward(x, re, im);
        fft.forwardMagnitudes(x, mag);
        // Rounding error grows with the size of the output, about the square root of n for noise:
        // 2048 allows roughly 0.009.
        const double tolerance = 1e-4 * std::sqrt(static_cast<double>(n)) * 2;
        EXPECT_NEAR(re[0], 2 * expected[0].real(), tolerance) << n;
        EXPECT_NEAR(im[0], 2 * expected[n / 2].real(), tolerance) << n;
        // Slot 0 mixes two bins, so its magnitude is that of the packed pair and not of bin 0
        // alone.
        EXPECT_NEAR(mag[0], std::hypot(re[0], im[0]), tolerance) << n;
        for (std::size_t k = 1; k < n / 2; ++k) {
            EXPECT_NEAR(re[k], 2 * expected[k].real(), tolerance) << n << " bin " << k;
            EXPECT_NEAR(im[k], 2 * expected[k].imag(), tolerance) << n << " bin " << k;
            EXPECT_NEAR(mag[k], 2 * std::abs(expected[k]), tolerance) << n << " bin " << k;
        }
    }
}

TEST(RealFFT, ToneThroughTheNormalizedWindowHasTheExpectedPeak) {
    // A unit cosine on bin 64 of 2048: DFT peak N/2 · window mean (0.8165), doubled by the packing.
    const std::size_t n = 2048;
    const std::vector<float> window = normalizedHannWindow(n);
    std::vector<float> x(n), windowed(n), mag(n / 2);
    for (std::size_t t = 0; t < n; ++t)
        x[t] = static_cast<float>(std::cos(2 * std::numbers::pi * 64 * t / n));
    multiply(x, window, windowed);
    RealFFT fft(n);
    fft.forwardMagnitudes(windowed, mag);
    EXPECT_NEAR(mag[64], 2 * (n / 2.0) * 0.8165, 0.5);
    // A Hann window spreads a tone that sits exactly on a bin into its two neighbours at half
    // height, about 836 beside a peak of about 1672, and leaves nothing two bins away.
    EXPECT_NEAR(mag[63], 2 * (n / 4.0) * 0.8165, 0.5);
    EXPECT_NEAR(mag[66], 0, 0.01);
}

TEST(RealFFT, RefusesOddOrTinySizes) {
    EXPECT_THROW(RealFFT(0), std::invalid_argument);
    EXPECT_THROW(RealFFT(1), std::invalid_argument);
    EXPECT_THROW(RealFFT(1023), std::invalid_argument);
}

TEST(RealFFT, ThreadsPlanningAndTransformingAtOnceAgree) {
    const std::vector<float> x = noise(1024, 7);
    std::vector<float> reference(512);
    // Computed before the threads start; the results must equal it exactly, not just closely.
    RealFFT(1024).forwardMagnitudes(x, reference);
    std::vector<std::vector<float>> results(6, std::vector<float>(512));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            RealFFT other(512 + 2 * i); // new sizes plan while others run
            std::vector<float> scratch(other.size() / 2);
            other.forwardMagnitudes(noise(other.size(), 1), scratch);
            RealFFT fft(1024);
            for (int repeat = 0; repeat < 20; ++repeat)
                fft.forwardMagnitudes(x, results[i]);
        });
    for (std::thread& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, reference);
}

TEST(Window, NormalizedHannIsPeriodicAndScaled) {
    const std::vector<float> w = normalizedHannWindow(8);
    // Periodic means the peak falls at index 4 and w[7] equals w[1]; the closing zero would be
    // w[8], which belongs to the next period.
    const float expected[] = {0, 0.239146f, 0.8165f, 1.393854f, 1.633f, 1.393854f, 0.8165f, 0.239146f};
    ASSERT_EQ(w.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(w[i], expected[i], 1e-5) << i;
    EXPECT_TRUE(normalizedHannWindow(0).empty());
}

} // namespace
} // namespace vexa::dsp
