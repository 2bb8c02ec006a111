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
} // namespace
#endif

VEXA_VECTOR_CLONES void writeLuma(RowPixels& row, int width) {
    const float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get();
    float* __restrict luma = row.luma.get();
    for (int x = 0; x < width; ++x)
        luma[x] = lumaRed * red[x] + lumaGreen * green[x] + lumaBlue * blue[x];
}

VEXA_VECTOR_CLONES void weightedSum(const float* const* inputs, const float* weights, int taps,
                                    float* __restrict out, int width) {
    // Eight columns at a time, their sums held in registers over every tap.
    constexpr int block = 8;
    int x = 0;
    for (; x + block <= width; x += block) {
        float sums[block] = {};
        for (int k = 0; k < taps; ++k) {
            const float weight = weights[k];
            const float* in = inputs[k] + x;
            for (int j = 0; j < block; ++j)
                sums[j] += weight * in[j];
        }
        for (int j = 0; j < block; ++j)
            out[x + j] = sums[j];
    }
    for (; x < width; ++x) {
        float sum = 0;
        for (int k = 0; k < taps; ++k)
            sum += weights[k] * inputs[k][x];
        out[x] = sum;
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
    return {kernel.begin(), kernel.end()};
}

} // namespace vexa::image
