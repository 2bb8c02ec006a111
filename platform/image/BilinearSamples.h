#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vexa::image {

// Where one output pixel samples along one axis: between two source pixels,
// `weight` (0…256) the share of the second. Picture and plane scaling share
// these positions, so a picture scaled as BGRA or as planes lines up.
struct BilinearSample {
    int first;
    int second;
    uint32_t weight;
};

// The samples of `targetSize` pixels covering source pixels [start, start + length);
// positions past the edges take the edge pixel.
inline std::vector<BilinearSample> bilinearSamples(int sourceSize, double start, double length,
                                                   int targetSize) {
    std::vector<BilinearSample> samples(static_cast<size_t>(targetSize));
    const double ratio = static_cast<double>(targetSize) / length;
    for (int i = 0; i < targetSize; ++i) {
        const double centre =
            std::clamp(start + (i + 0.5) / ratio - 0.5, -1.0, static_cast<double>(sourceSize));
        const double base = std::floor(centre);
        const int index = static_cast<int>(base);
        samples[i] = {std::clamp(index, 0, sourceSize - 1), std::clamp(index + 1, 0, sourceSize - 1),
                      static_cast<uint32_t>(std::lround((centre - base) * 256))};
    }
    return samples;
}

} // namespace vexa::image
