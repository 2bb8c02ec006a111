#include "platform/draw/Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexa::draw {
namespace {

// One running-sum box pass of half-width r over `count` samples `step` apart.
void boxPass(uint8_t* line, int count, std::ptrdiff_t step, int r, std::vector<uint8_t>& scratch) {
    scratch.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        scratch[static_cast<size_t>(i)] = line[i * step];
    const int window = 2 * r + 1;
    int sum = 0;
    auto at = [&](int i) { return i < 0 || i >= count ? 0 : scratch[static_cast<size_t>(i)]; };
    for (int i = -r; i <= r; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        line[i * step] = static_cast<uint8_t>((sum + window / 2) / window);
        sum += at(i + r + 1) - at(i - r);
    }
}

} // namespace

void blurMask(uint8_t* data, int width, int height, std::ptrdiff_t stride, double sigma) {
    if (!(sigma > 0.3) || width <= 0 || height <= 0) return;
    // Three boxes of width w have the variance of a Gaussian when 3 (w² − 1) / 12 = σ².
    const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<uint8_t> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxPass(data + y * stride, width, 1, r, scratch);
        for (int x = 0; x < width; ++x)
            boxPass(data + x, height, stride, r, scratch);
    }
}

} // namespace vexa::draw
