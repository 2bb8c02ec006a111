/*
 * Checks the resampler's filter shape, its streaming and its output signal. Input goes in through
 * push, which holds back outputs whose filter still reaches past the samples received; flush
 * releases that tail. State carries over between pushes, so a fresh resampler is used for each
 * signal.
 */
#include "Engine/Resampler.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

namespace vexa {
namespace {

std::vector<float> sine(double hz, double rate, size_t count) {
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = float(std::sin(2 * M_PI * hz * double(i) / rate));
    return samples;
}

TEST(Resampler, FilterLengthsAndFactors) {
    struct Case {
        double from, to;
        size_t taps;
        int64_t factor;
    };
    // The factor is the whole-number step, or 0 when there is none: 48000 / 16000 gives 3, while
    // 44100 / 16000 and 8000 / 16000 give 0. The filter widens with the step when reducing the
    // rate, but stays at 13 taps when raising it.
    for (const auto& c : {Case{16000, 8000, 25, 2}, Case{48000, 16000, 37, 3}, Case{44100, 16000, 35, 0},
                          Case{16000, 16000, 13, 1}, Case{8000, 16000, 13, 0}}) {
        const Resampler resampler(c.from, c.to);
        EXPECT_EQ(resampler.taps().size(), c.taps) << c.from;
        EXPECT_EQ(resampler.factor(), c.factor) << c.from;
        const auto& taps = resampler.taps();
        // Taps summing to one leave a constant signal at its level.
        EXPECT_NEAR(std::accumulate(taps.begin(), taps.end(), 0.0), 1, 1e-6);
    }
}

TEST(Resampler, PiecesGiveTheSameOutputAsOneBlock) {
    const auto input = sine(440, 16000, 1000);
    Resampler whole(16000, 8000);
    const auto once = whole.push(input);
    // With 25 taps, output m needs input up to 2m + 12. The last index is 999, so m ends at 493,
    // giving 494 outputs rather than 500.
    EXPECT_EQ(once.size(), 494u);
    Resampler pieces(16000, 8000);
    std::vector<float> joined;
    for (size_t i = 0; i < input.size(); i += 100) {
        const auto out = pieces.push(std::span<const float>(input.data() + i, 100));
        joined.insert(joined.end(), out.begin(), out.end());
    }
    EXPECT_EQ(joined, once);
}

TEST(Resampler, KeepsTimingAndLevelOnBothPaths) {
    // 48000 steps by a whole factor and 44100 does not, which covers both paths.
    for (const double from : {48000.0, 44100.0}) {
        Resampler resampler(from, 16000);
        const auto input = sine(300, from, size_t(from));
        auto output = resampler.push(input);
        const auto tail = resampler.flush();
        output.insert(output.end(), tail.begin(), tail.end());
        EXPECT_NEAR(double(output.size()), 16000, 3) << from;
        // Not delayed: output m is the input at m × step.
        for (size_t m = 1000; m < 15000; m += 1111)
            EXPECT_NEAR(output[m], std::sin(2 * M_PI * 300 * double(m) / 16000), 0.01) << from << " " << m;
    }
    // A tone above the new Nyquist rate is filtered out.
    Resampler down(16000, 8000);
    const auto high = down.push(sine(6000, 16000, 16000));
    float peak = 0;
    // The abrupt start of the tone is not a pure 6000 Hz, so the first outputs are skipped.
    for (size_t i = 100; i < high.size(); ++i)
        peak = std::max(peak, std::abs(high[i]));
    EXPECT_LT(peak, 0.01);
}

} // namespace
} // namespace vexa
