#include "platform/image/ColorRows.h"

#include "platform/image/ColorCurves.h"
#include "platform/image/VectorChoice.h"
#include "platform/image/VectorClones.h"

#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vexa::image {

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
// Eight cells' pixels between each and the next, in order, with widen's
// arithmetic: two of them a cell at a factor of 2, four at 4.
template <int factor>
__attribute__((target("avx2"))) int widenLoop(const float* ring, int cell, int count, float* out, int x,
                                              int width) {
    constexpr float share[4] = {0.5f / factor, 1.5f / factor, 2.5f / factor, 3.5f / factor};
    for (; cell + 8 < count && x + 8 * factor <= width; cell += 8, x += 8 * factor) {
        const __m256 from = _mm256_loadu_ps(ring + cell);
        const __m256 step = _mm256_sub_ps(_mm256_loadu_ps(ring + cell + 1), from);
        const __m256 p0 = _mm256_add_ps(from, _mm256_mul_ps(step, _mm256_set1_ps(share[0])));
        const __m256 p1 = _mm256_add_ps(from, _mm256_mul_ps(step, _mm256_set1_ps(share[1])));
        const __m256 low = _mm256_unpacklo_ps(p0, p1), high = _mm256_unpackhi_ps(p0, p1);
        if constexpr (factor == 2) {
            _mm256_storeu_ps(out + x, _mm256_permute2f128_ps(low, high, 0x20));
            _mm256_storeu_ps(out + x + 8, _mm256_permute2f128_ps(low, high, 0x31));
        } else {
            const __m256 p2 = _mm256_add_ps(from, _mm256_mul_ps(step, _mm256_set1_ps(share[2])));
            const __m256 p3 = _mm256_add_ps(from, _mm256_mul_ps(step, _mm256_set1_ps(share[3])));
            const __m256 low2 = _mm256_unpacklo_ps(p2, p3), high2 = _mm256_unpackhi_ps(p2, p3);
            // Cells 0 and 4, 1 and 5, 2 and 6, 3 and 7, four pixels each.
            constexpr int lower = _MM_SHUFFLE(1, 0, 1, 0), upper = _MM_SHUFFLE(3, 2, 3, 2);
            const __m256 c04 = _mm256_shuffle_ps(low, low2, lower), c15 = _mm256_shuffle_ps(low, low2, upper);
            const __m256 c26 = _mm256_shuffle_ps(high, high2, lower),
                         c37 = _mm256_shuffle_ps(high, high2, upper);
            _mm256_storeu_ps(out + x, _mm256_permute2f128_ps(c04, c15, 0x20));
            _mm256_storeu_ps(out + x + 8, _mm256_permute2f128_ps(c26, c37, 0x20));
            _mm256_storeu_ps(out + x + 16, _mm256_permute2f128_ps(c04, c15, 0x31));
            _mm256_storeu_ps(out + x + 24, _mm256_permute2f128_ps(c26, c37, 0x31));
        }
    }
    return cell;
}

// weightedSum's arithmetic from column x on, 32 columns at a time: four sums
// held in registers over every pair of taps, so no add waits on the one
// before. Returns where fewer than eight columns are left.
__attribute__((target("avx2"))) int weightedSumLoop(const float* const* inputs, const float* weights,
                                                    int taps, float* out, int x, int width) {
    const int centre = taps / 2;
    for (; x + 32 <= width; x += 32) {
        // Named, not an array: an array of sums is kept in memory at -O2.
        const __m256 middle = _mm256_broadcast_ss(weights + centre);
        const float* in = inputs[centre] + x;
        __m256 s0 = _mm256_mul_ps(middle, _mm256_loadu_ps(in)),
               s1 = _mm256_mul_ps(middle, _mm256_loadu_ps(in + 8)),
               s2 = _mm256_mul_ps(middle, _mm256_loadu_ps(in + 16)),
               s3 = _mm256_mul_ps(middle, _mm256_loadu_ps(in + 24));
        for (int k = centre - 1; k >= 0; --k) {
            const __m256 weight = _mm256_broadcast_ss(weights + k);
            const float *a = inputs[k] + x, *b = inputs[taps - 1 - k] + x;
            s0 = _mm256_add_ps(s0,
                               _mm256_mul_ps(weight, _mm256_add_ps(_mm256_loadu_ps(a), _mm256_loadu_ps(b))));
            s1 = _mm256_add_ps(
                s1, _mm256_mul_ps(weight, _mm256_add_ps(_mm256_loadu_ps(a + 8), _mm256_loadu_ps(b + 8))));
            s2 = _mm256_add_ps(
                s2, _mm256_mul_ps(weight, _mm256_add_ps(_mm256_loadu_ps(a + 16), _mm256_loadu_ps(b + 16))));
            s3 = _mm256_add_ps(
                s3, _mm256_mul_ps(weight, _mm256_add_ps(_mm256_loadu_ps(a + 24), _mm256_loadu_ps(b + 24))));
        }
        _mm256_storeu_ps(out + x, s0);
        _mm256_storeu_ps(out + x + 8, s1);
        _mm256_storeu_ps(out + x + 16, s2);
        _mm256_storeu_ps(out + x + 24, s3);
    }
    for (; x + 8 <= width; x += 8) {
        __m256 sum =
            _mm256_mul_ps(_mm256_broadcast_ss(weights + centre), _mm256_loadu_ps(inputs[centre] + x));
        for (int k = centre - 1; k >= 0; --k)
            sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_broadcast_ss(weights + k),
                                                   _mm256_add_ps(_mm256_loadu_ps(inputs[k] + x),
                                                                 _mm256_loadu_ps(inputs[taps - 1 - k] + x))));
        _mm256_storeu_ps(out + x, sum);
    }
    return x;
}

// GCC 12's AVX-512 intrinsics pass an unset "undefined" vector to the masked
// forms they are built on, and it warns of that vector (its bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// weightedSumLoop's arithmetic, 64 columns at a time in four sums of
// sixteen; returns where fewer than 64 columns are left.
__attribute__((target("avx512f"))) int weightedSumLoop512(const float* const* inputs, const float* weights,
                                                          int taps, float* out, int width) {
    const int centre = taps / 2;
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        const __m512 middle = _mm512_set1_ps(weights[centre]);
        const float* in = inputs[centre] + x;
        __m512 s0 = _mm512_mul_ps(middle, _mm512_loadu_ps(in)),
               s1 = _mm512_mul_ps(middle, _mm512_loadu_ps(in + 16)),
               s2 = _mm512_mul_ps(middle, _mm512_loadu_ps(in + 32)),
               s3 = _mm512_mul_ps(middle, _mm512_loadu_ps(in + 48));
        for (int k = centre - 1; k >= 0; --k) {
            const __m512 weight = _mm512_set1_ps(weights[k]);
            const float *a = inputs[k] + x, *b = inputs[taps - 1 - k] + x;
            s0 = _mm512_add_ps(s0,
                               _mm512_mul_ps(weight, _mm512_add_ps(_mm512_loadu_ps(a), _mm512_loadu_ps(b))));
            s1 = _mm512_add_ps(
                s1, _mm512_mul_ps(weight, _mm512_add_ps(_mm512_loadu_ps(a + 16), _mm512_loadu_ps(b + 16))));
            s2 = _mm512_add_ps(
                s2, _mm512_mul_ps(weight, _mm512_add_ps(_mm512_loadu_ps(a + 32), _mm512_loadu_ps(b + 32))));
            s3 = _mm512_add_ps(
                s3, _mm512_mul_ps(weight, _mm512_add_ps(_mm512_loadu_ps(a + 48), _mm512_loadu_ps(b + 48))));
        }
        _mm512_storeu_ps(out + x, s0);
        _mm512_storeu_ps(out + x + 16, s1);
        _mm512_storeu_ps(out + x + 32, s2);
        _mm512_storeu_ps(out + x + 48, s3);
    }
    return x;
}

// A pair of taps of weightedAlongLoop512 weighed: value j − d of `before`
// and `group` read on, where `left` picks j − d of them, and value j + d of
// `group` and `after`, where `right` picks it.
__attribute__((target("avx512f"), always_inline)) inline __m512
weighedPair(__m512 weight, __m512 before, __m512 group, __m512 after, __m512i left, __m512i right) {
    return _mm512_mul_ps(weight, _mm512_add_ps(_mm512_permutex2var_ps(before, left, group),
                                               _mm512_permutex2var_ps(group, right, after)));
}

// weightedSum's arithmetic over taps that are one row at successive values
// (a blur along it, inputs[k] = inputs[0] + k), 64 columns at a time in four
// sums of sixteen: the taps either side of a group are picked by permutes
// from the group and its neighbours, loaded whole from cache lines where the
// row's values start on one, rather than a load a tap split across two
// lines. Returns where fewer than 64 columns are left.
__attribute__((target("avx512f"))) int weightedAlongLoop512(const float* row, const float* weights, int taps,
                                                            float* out, int width) {
    const int centre = taps / 2;
    const float* middle = row + centre;
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i one = _mm512_set1_epi32(1), sixteen = _mm512_set1_epi32(16);
    // Only the values the taps reach either side of the groups are read.
    const auto before = static_cast<__mmask16>(0xffffu << (16 - centre)),
               after = static_cast<__mmask16>((1u << centre) - 1);
    const __m512 central = _mm512_set1_ps(weights[centre]);
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        const float* at = middle + x;
        const __m512 g0 = _mm512_loadu_ps(at), g1 = _mm512_loadu_ps(at + 16), g2 = _mm512_loadu_ps(at + 32),
                     g3 = _mm512_loadu_ps(at + 48);
        const __m512 previous = _mm512_maskz_loadu_ps(before, at - 16),
                     next = _mm512_maskz_loadu_ps(after, at + 64);
        __m512 s0 = _mm512_mul_ps(central, g0), s1 = _mm512_mul_ps(central, g1),
               s2 = _mm512_mul_ps(central, g2), s3 = _mm512_mul_ps(central, g3);
        // Value j − d of the values from the group before on, and j + d of the group's.
        __m512i left = _mm512_add_epi32(iota, sixteen), right = iota;
        for (int k = centre - 1; k >= 0; --k) {
            left = _mm512_sub_epi32(left, one);
            right = _mm512_add_epi32(right, one);
            const __m512 weight = _mm512_set1_ps(weights[k]);
            s0 = _mm512_add_ps(s0, weighedPair(weight, previous, g0, g1, left, right));
            s1 = _mm512_add_ps(s1, weighedPair(weight, g0, g1, g2, left, right));
            s2 = _mm512_add_ps(s2, weighedPair(weight, g1, g2, g3, left, right));
            s3 = _mm512_add_ps(s3, weighedPair(weight, g2, g3, next, left, right));
        }
        _mm512_storeu_ps(out + x, s0);
        _mm512_storeu_ps(out + x + 16, s1);
        _mm512_storeu_ps(out + x + 32, s2);
        _mm512_storeu_ps(out + x + 48, s3);
    }
    return x;
}

// widen's pixels sixteen at a time from the first: each group's cells and
// their steps to the next, loaded once, are spread over its pixels by a
// permute, and the stores start where the row's pixels do. Returns the
// pixels done.
template <int factor>
__attribute__((target("avx512f"))) int widenLoop512(const float* ring, float* out, int width) {
    // Pixel j of a group is step k of the group's cell (j + factor / 2) / factor.
    alignas(64) int cells[16];
    alignas(64) float shares[16];
    for (int j = 0; j < 16; ++j) {
        cells[j] = (j + factor / 2) / factor;
        shares[j] = (static_cast<float>((j + factor / 2) % factor) + 0.5f) / factor;
    }
    const __m512i spread = _mm512_load_si512(cells);
    const __m512 share = _mm512_load_ps(shares);
    // The cells a group reads, and no further: the last group's next cell
    // is the ring's last.
    constexpr __mmask16 read = (1u << (16 / factor + 1)) - 1;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const float* cell = ring + x / factor;
        const __m512 from = _mm512_maskz_loadu_ps(read, cell);
        const __m512 step = _mm512_sub_ps(_mm512_maskz_loadu_ps(read, cell + 1), from);
        _mm512_storeu_ps(out + x, _mm512_add_ps(_mm512_permutexvar_ps(spread, from),
                                                _mm512_mul_ps(_mm512_permutexvar_ps(spread, step), share)));
    }
    return x;
}

// weightedSumLoop512's arithmetic for two rows at once, the second's inputs
// one further on: the pair shares all but one of its taps, so each input
// is loaded once for both. Returns where fewer than sixteen columns are left.
__attribute__((target("avx512f"))) int weightedPairLoop512(const float* const* inputs, const float* weights,
                                                           int taps, float* first, float* second, int width) {
    const int centre = taps / 2;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        // The taps next to the pair's pairs from the centre out: inputs
        // k + 1 and taps − 1 − k before step k.
        __m512 low = _mm512_loadu_ps(inputs[centre] + x), high = _mm512_loadu_ps(inputs[centre + 1] + x);
        const __m512 middle = _mm512_set1_ps(weights[centre]);
        __m512 a = _mm512_mul_ps(middle, low), b = _mm512_mul_ps(middle, high);
        for (int k = centre - 1; k >= 0; --k) {
            const __m512 weight = _mm512_set1_ps(weights[k]);
            const __m512 lower = _mm512_loadu_ps(inputs[k] + x),
                         higher = _mm512_loadu_ps(inputs[taps - k] + x);
            a = _mm512_add_ps(a, _mm512_mul_ps(weight, _mm512_add_ps(lower, high)));
            b = _mm512_add_ps(b, _mm512_mul_ps(weight, _mm512_add_ps(low, higher)));
            low = lower;
            high = higher;
        }
        _mm512_storeu_ps(first + x, a);
        _mm512_storeu_ps(second + x, b);
    }
    return x;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
} // namespace
#endif

namespace {
// weightedSum from column `first` on.
VEXA_VECTOR_CLONES void weightedSumFrom(const float* const* inputs, const float* weights, int taps,
                                        float* __restrict out, int first, int width) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) first = weightedSumLoop(inputs, weights, taps, out, first, width);
#endif
    // One pair of taps at a time over the rest of the row, which stays in cache.
    const int centre = taps / 2;
    const float* in = inputs[centre];
    for (int x = first; x < width; ++x)
        out[x] = weights[centre] * in[x];
    for (int k = centre - 1; k >= 0; --k) {
        const float weight = weights[k];
        const float *a = inputs[k], *b = inputs[taps - 1 - k];
        for (int x = first; x < width; ++x)
            out[x] += weight * (a[x] + b[x]);
    }
}
} // namespace

VEXA_VECTOR_CLONES void writeLuma(const RowPixels& row, int width, float* __restrict luma) {
    const float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get();
    for (int x = 0; x < width; ++x)
        luma[x] = lumaRed * red[x] + lumaGreen * green[x] + lumaBlue * blue[x];
}

void weightedSum(const float* const* inputs, const float* weights, int taps, float* out, int width) {
    int first = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx512Loops()) {
        // Taps at successive values of one row, a blur along it, are picked
        // from whole loads by permutes, as far as sixteen either side.
        bool alongOneRow = taps <= 33;
        for (int k = 1; k < taps && alongOneRow; ++k)
            alongOneRow = inputs[k] == inputs[0] + k;
        first = alongOneRow ? weightedAlongLoop512(inputs[0], weights, taps, out, width)
                            : weightedSumLoop512(inputs, weights, taps, out, width);
    }
#endif
    weightedSumFrom(inputs, weights, taps, out, first, width);
}

void weightedSums(const float* const* inputs, const float* weights, int taps, float* first, float* second,
                  int width) {
    int from = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx512Loops()) from = weightedPairLoop512(inputs, weights, taps, first, second, width);
#endif
    weightedSumFrom(inputs, weights, taps, first, from, width);
    weightedSumFrom(inputs + 1, weights, taps, second, from, width);
}

template <int factor> int widenAvx2(const float* ring, int cell, int count, float* out, int x, int width) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) return widenLoop<factor>(ring, cell, count, out, x, width);
#else
    (void)ring, (void)count, (void)out, (void)x, (void)width;
#endif
    return cell;
}
template int widenAvx2<2>(const float*, int, int, float*, int, int);
template int widenAvx2<4>(const float*, int, int, float*, int, int);

template <int factor> int widenSixteens(const float* ring, float* out, int width) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx512Loops()) return widenLoop512<factor>(ring, out, width);
#else
    (void)ring, (void)out, (void)width;
#endif
    return 0;
}
template int widenSixteens<2>(const float*, float*, int);
template int widenSixteens<4>(const float*, float*, int);

int reduction(double sigma, double weight) {
    // Read back from a grid reduced by 4, a blur from sigma 14 on stays
    // within about a level of the exact one; narrower ones are up to three
    // levels off, too far to be magnified.
    if (sigma >= 14 && std::abs(weight) <= 0.6) return 4;
    return sigma >= 6 ? 2 : 1;
}

std::vector<float> cascadeKernel(const std::array<int, 3>& radii) {
    std::vector<double> kernel{1};
    for (int radius : radii) {
        if (radius <= 0) continue;
        std::vector<double> wider(kernel.size() + 2 * radius, 0.0);
        for (size_t i = 0; i < kernel.size(); ++i)
            for (int j = 0; j <= 2 * radius; ++j)
                wider[i + j] += kernel[i] / (2 * radius + 1);
        kernel = std::move(wider);
    }
    // Mirrored exactly, as weightedSum reads only its first half.
    std::vector<float> weights(kernel.begin(), kernel.end());
    for (size_t i = 0; i < weights.size() / 2; ++i)
        weights[weights.size() - 1 - i] = weights[i];
    return weights;
}

} // namespace vexa::image
