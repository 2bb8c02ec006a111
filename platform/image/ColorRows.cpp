#include "platform/image/ColorRows.h"

#include "platform/image/ColorCurves.h"
#include "platform/image/VectorChoice.h"
#include "platform/image/VectorClones.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vexa::image {

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
// Eight cells' pixels a quarter and three quarters of the way to the next,
// in order, with widen's arithmetic.
__attribute__((target("avx2"))) int widenTwiceLoop(const float* cells, int cell, int count, float* out, int x,
                                                   int width) {
    const __m256 quarter = _mm256_set1_ps(0.25f), threeQuarters = _mm256_set1_ps(0.75f);
    for (; cell + 8 < count && x + 16 <= width; cell += 8, x += 16) {
        const __m256 from = _mm256_loadu_ps(cells + cell);
        const __m256 step = _mm256_sub_ps(_mm256_loadu_ps(cells + cell + 1), from);
        const __m256 near = _mm256_add_ps(from, _mm256_mul_ps(step, quarter));
        const __m256 far = _mm256_add_ps(from, _mm256_mul_ps(step, threeQuarters));
        const __m256 low = _mm256_unpacklo_ps(near, far), high = _mm256_unpackhi_ps(near, far);
        _mm256_storeu_ps(out + x, _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_storeu_ps(out + x + 8, _mm256_permute2f128_ps(low, high, 0x31));
    }
    return cell;
}

// weightedSum's arithmetic, 32 columns at a time: four sums held in
// registers over every pair of taps, so no add waits on the one before.
// Returns where fewer than eight columns are left.
__attribute__((target("avx2"))) int weightedSumLoop(const float* const* inputs, const float* weights,
                                                    int taps, float* out, int width) {
    const int centre = taps / 2;
    int x = 0;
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
} // namespace
#endif

VEXA_VECTOR_CLONES void writeLuma(const RowPixels& row, int width, float* __restrict luma) {
    const float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get();
    for (int x = 0; x < width; ++x)
        luma[x] = lumaRed * red[x] + lumaGreen * green[x] + lumaBlue * blue[x];
}

VEXA_VECTOR_CLONES void weightedSum(const float* const* inputs, const float* weights, int taps,
                                    float* __restrict out, int width) {
    int first = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) first = weightedSumLoop(inputs, weights, taps, out, width);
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

int widenTwiceAvx2(const float* cells, int cell, int count, float* out, int x, int width) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) return widenTwiceLoop(cells, cell, count, out, x, width);
#else
    (void)cells, (void)count, (void)out, (void)x, (void)width;
#endif
    return cell;
}

int reduction(double sigma) {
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
