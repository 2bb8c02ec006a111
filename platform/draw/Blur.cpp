#include "platform/draw/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vexa::draw {
namespace {

// Sums are divided by the window through a 16.16 reciprocal.
struct Window {
    int radius;
    uint32_t reciprocal;
    explicit Window(int r) : radius(r), reciprocal((1u << 16) / static_cast<uint32_t>(2 * r + 1)) {}
    uint8_t average(uint32_t sum) const {
        return static_cast<uint8_t>(std::min<uint32_t>((sum * reciprocal + (1u << 15)) >> 16, 255));
    }
};

// One running-sum pass along a row; pixels outside count as 0.
void horizontal(uint8_t* row, int width, const Window& window, std::vector<uint8_t>& copy) {
    copy.assign(row, row + width);
    const int r = window.radius;
    auto at = [&](int i) -> uint32_t { return i < 0 || i >= width ? 0 : copy[static_cast<size_t>(i)]; };
    uint32_t sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += at(i);
    for (int i = 0; i < width; ++i) {
        row[i] = window.average(sum);
        sum += at(i + r + 1) - at(i - r);
    }
}

// One pass down every column at once, a row at a time, so memory is read in order.
void vertical(uint8_t* data, int width, int height, std::ptrdiff_t stride, const Window& window,
              std::vector<uint8_t>& copy, std::vector<uint32_t>& sums) {
    const auto w = static_cast<size_t>(width);
    copy.resize(w * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(copy.data() + static_cast<size_t>(y) * w, data + y * stride, w);
    const int r = window.radius;
    sums.assign(w, 0);
    auto addRow = [&](int y, bool add) {
        if (y < 0 || y >= height) return;
        const uint8_t* row = copy.data() + static_cast<size_t>(y) * w;
        if (add)
            for (size_t x = 0; x < w; ++x)
                sums[x] += row[x];
        else
            for (size_t x = 0; x < w; ++x)
                sums[x] -= row[x];
    };
    for (int y = -r; y <= r; ++y)
        addRow(y, true);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = data + y * stride;
        for (size_t x = 0; x < w; ++x)
            out[x] = window.average(sums[x]);
        addRow(y + r + 1, true);
        addRow(y - r, false);
    }
}

} // namespace

void blurMask(uint8_t* data, int width, int height, std::ptrdiff_t stride, double sigma) {
    if (!(sigma > 0.3) || width <= 0 || height <= 0) return;
    // Three boxes of width w have the variance of a Gaussian when 3 (w² − 1) / 12 = σ².
    const Window window(
        std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2))));
    std::vector<uint8_t> copy;
    std::vector<uint32_t> sums;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            horizontal(data + y * stride, width, window, copy);
        vertical(data, width, height, stride, window, copy, sums);
    }
}

} // namespace vexa::draw
