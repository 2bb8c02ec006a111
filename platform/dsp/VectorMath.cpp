/*
 * Plain loops over float spans. The reductions all go through laneSum, and decimatingDot is one
 * dot product per output value. Span sizes are preconditions checked by assertions alone, so a
 * build without them relies on the caller.
 */
#include "platform/dsp/VectorMath.h"

#include <cassert>
#include <cmath>

namespace vexa::dsp {
namespace {

constexpr std::size_t lanes = 8;

// Σ term(i) for i < count, in `lanes` independent float accumulators.
template <typename Term> float laneSum(std::size_t count, Term term) {
    // Float addition may not be reordered by the compiler, so the separate accumulators spell out
    // an order that fits vector registers. The rounding can therefore differ slightly from a
    // left-to-right sum.
    float acc[lanes] = {};
    std::size_t i = 0;
    // Whole blocks only: for 19 values this covers 0 to 15, and the loop after it adds the last
    // three.
    for (; i + lanes <= count; i += lanes)
        for (std::size_t j = 0; j < lanes; ++j)
            acc[j] += term(i + j);
    float total = 0;
    for (; i < count; ++i)
        total += term(i);
    for (float a : acc)
        total += a;
    return total;
}

} // namespace

float sum(std::span<const float> x) {
    return laneSum(x.size(), [x](std::size_t i) { return x[i]; });
}

float mean(std::span<const float> x) {
    // The test keeps an empty input from becoming 0 / 0, which is NaN.
    return x.empty() ? 0.0f : sum(x) / static_cast<float>(x.size());
}

float meanSquare(std::span<const float> x) {
    if (x.empty()) return 0;
    return laneSum(x.size(), [x](std::size_t i) { return x[i] * x[i]; }) / static_cast<float>(x.size());
}

float rms(std::span<const float> x) {
    return std::sqrt(meanSquare(x));
}

float dot(std::span<const float> a, std::span<const float> b) {
    assert(b.size() >= a.size());
    const float* pa = a.data();
    const float* pb = b.data();
    return laneSum(a.size(), [pa, pb](std::size_t i) { return pa[i] * pb[i]; });
}

void multiply(std::span<const float> a, std::span<const float> b, std::span<float> out) {
    assert(a.size() >= out.size() && b.size() >= out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = a[i] * b[i];
}

void magnitudes(std::span<const float> real, std::span<const float> imag, std::span<float> out) {
    assert(real.size() >= out.size() && imag.size() >= out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::sqrt(real[i] * real[i] + imag[i] * imag[i]);
}

void matrixMultiply(std::span<const float> a, std::span<const float> b, std::span<float> c, std::size_t rows,
                    std::size_t inner, std::size_t columns) {
    assert(a.size() >= rows * inner && b.size() >= inner * columns && c.size() >= rows * columns);
    // Row i of c accumulates a[i][k] × row k of b: the inner loop runs along
    // contiguous memory and vectorises; zero weights (common in sparse
    // spectra) are skipped.
    for (std::size_t i = 0; i < rows; ++i) {
        float* out = c.data() + i * columns;
        // Rows are accumulated into, so old contents must go first. This also means c must not
        // overlap a or b, which are still being read.
        for (std::size_t j = 0; j < columns; ++j)
            out[j] = 0;
        for (std::size_t k = 0; k < inner; ++k) {
            const float weight = a[i * inner + k];
            // A skipped row contributes nothing even if it holds infinities or NaN, which a
            // multiplication by 0 would have turned into NaN.
            if (weight == 0) continue;
            const float* row = b.data() + k * columns;
            for (std::size_t j = 0; j < columns; ++j)
                out[j] += weight * row[j];
        }
    }
}

void decimatingDot(std::span<const float> input, std::size_t decimation, std::span<const float> taps,
                   std::span<float> out) {
    // Empty output is tested first because size() − 1 would wrap around. Three outputs at
    // decimation 4 with 5 taps need 2 × 4 + 5 = 13 samples.
    assert(out.empty() || input.size() >= (out.size() - 1) * decimation + taps.size());
    // Windows start decimation samples apart and may overlap; in that example they begin at 0, 4
    // and 8. The taps are applied in stored order, not reversed.
    for (std::size_t m = 0; m < out.size(); ++m)
        out[m] = dot(taps, input.subspan(m * decimation, taps.size()));
}

} // namespace vexa::dsp
