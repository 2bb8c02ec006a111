#include "platform/image/ColorRows.h"

#include "platform/image/ColorCurves.h"
#include "platform/image/VectorClones.h"

namespace vexa::image {

VEXA_VECTOR_CLONES void writeLuma(RowPixels& row, int width) {
    const float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get();
    float* __restrict luma = row.luma.get();
    for (int x = 0; x < width; ++x)
        luma[x] = lumaRed * red[x] + lumaGreen * green[x] + lumaBlue * blue[x];
}

VEXA_VECTOR_CLONES void addDetail(RowPixels& row, int width, const float* blurred, float amount) {
    float* __restrict red = row.r.get();
    float* __restrict green = row.g.get();
    float* __restrict blue = row.b.get();
    const float* luma = row.luma.get();
    for (int x = 0; x < width; ++x) {
        const float detail = amount * (luma[x] - blurred[x]);
        red[x] += detail;
        green[x] += detail;
        blue[x] += detail;
    }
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
