#include "platform/image/ColorChain.h"

#include "platform/image/ColorStages.h"
#include "platform/image/RowBands.h"
#include "platform/image/Straightening.h"
#include "platform/image/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vexa::image {

bool ColorChain::changesColor() const {
    return linearLight || highlightShadow || toneCurve || colorMatrix || unsharpMask || colorControls ||
           vibrance || sharpenLuminance || vignette;
}

ColorChainBuffers::ColorChainBuffers() : planes_(std::make_unique<Planes>()) {}
ColorChainBuffers::~ColorChainBuffers() = default;

// Radii of three boxes whose cascade comes closest to a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4);
    const int smaller = static_cast<int>(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[i] = ((i < smaller ? lower : upper) - 1) / 2;
    return radii;
}

namespace {

// A box blur along `lanes` rows at once, interleaved (value x of row j at
// in[x × lanes + j]), so each step of the running sums is one vector add.
template <int lanes>
VEXA_VECTOR_CLONES void boxRows(const float* in, float* __restrict out, int width, int radius) {
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    const int last = width - 1;
    const auto at = [&](int x) { return in + static_cast<size_t>(x) * lanes; };
    float sum[lanes];
    for (int j = 0; j < lanes; ++j)
        sum[j] = in[j] * static_cast<float>(radius + 1);
    for (int k = 1; k <= radius; ++k)
        for (int j = 0; j < lanes; ++j)
            sum[j] += at(std::min(k, last))[j];
    for (int x = 0; x < width; ++x) {
        const float* add = at(std::min(x + radius + 1, last));
        const float* drop = at(std::max(x - radius, 0));
        for (int j = 0; j < lanes; ++j) {
            out[static_cast<size_t>(x) * lanes + j] = sum[j] * scale;
            sum[j] += add[j] - drop[j];
        }
    }
}

void boxColumns(const float* in, float* out, int width, int height, int radius) {
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    const auto row = [&](int y) { return in + static_cast<size_t>(std::clamp(y, 0, height - 1)) * width; };
    forEachRowBand(height, width, [&](int y0, int y1) {
        std::vector<float> sum(static_cast<size_t>(width), 0.0f);
        float* s = sum.data();
        const int w = width;
        for (int k = -radius; k <= radius; ++k) {
            const float* r = row(y0 + k);
            for (int x = 0; x < w; ++x)
                s[x] += r[x];
        }
        for (int y = y0; y < y1; ++y) {
            float* o = out + static_cast<size_t>(y) * width;
            const float* add = row(y + radius + 1);
            const float* drop = row(y - radius);
            for (int x = 0; x < w; ++x) {
                o[x] = s[x] * scale;
                s[x] += add[x] - drop[x];
            }
        }
    });
}

} // namespace

void gaussianBlur(float* plane, int width, int height, double sigma, std::vector<float>& scratch) {
    if (width <= 0 || height <= 0 || !(sigma > 0)) return;
    const auto radii = boxRadii(sigma);
    // Blurred with a margin as wide as the boxes reach, filled with the edges,
    // so every box sees the edges repeated without end, not just the last.
    const int reach = radii[0] + radii[1] + radii[2];
    const int wide = width + 2 * reach, high = height + 2 * reach;
    const size_t cells = static_cast<size_t>(wide) * high;
    scratch.resize(std::max(scratch.size(), 2 * cells));
    float* from = scratch.data();
    float* to = from + cells;
    for (int y = 0; y < high; ++y) {
        const float* in = plane + static_cast<size_t>(std::clamp(y - reach, 0, height - 1)) * width;
        float* out = from + static_cast<size_t>(y) * wide;
        std::fill(out, out + reach, in[0]);
        std::memcpy(out + reach, in, sizeof(float) * width);
        std::fill(out + reach + width, out + wide, in[width - 1]);
    }
    // Down the columns, one box after another.
    for (int radius : radii)
        if (radius > 0) {
            boxColumns(from, to, wide, high, radius);
            std::swap(from, to);
        }
    // Along the rows, all boxes per group of rows while it is in cache, back
    // into `plane`; a group past the last row repeats it.
    constexpr int lanes = 8;
    forEachRowBand(height, wide, [&](int y0, int y1) {
        std::vector<float> a(static_cast<size_t>(wide) * lanes), b(a.size());
        for (int y = y0; y < y1; y += lanes) {
            const int rows = std::min(lanes, y1 - y);
            for (int j = 0; j < lanes; ++j) {
                const float* in = from + static_cast<size_t>(y + std::min(j, rows - 1) + reach) * wide;
                for (int x = 0; x < wide; ++x)
                    a[static_cast<size_t>(x) * lanes + j] = in[x];
            }
            for (int radius : radii)
                if (radius > 0) {
                    boxRows<lanes>(a.data(), b.data(), wide, radius);
                    std::swap(a, b);
                }
            for (int j = 0; j < rows; ++j) {
                float* out = plane + static_cast<size_t>(y + j) * width;
                for (int x = 0; x < width; ++x)
                    out[x] = a[static_cast<size_t>(x + reach) * lanes + j];
            }
        }
    });
}

void applyColorChain(MutableImageView picture, const ColorChain& chain, ColorChainBuffers& buffers) {
    if (picture.isEmpty()) return;
    auto& planes = buffers.planes();
    if (!chain.straighten) {
        runColorStages(picture, picture, chain, planes);
        return;
    }
    // The colour stages read the picture turned, row by row, from a copy:
    // turning in place would read rows already written.
    const int width = picture.width, height = picture.height;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    planes.turned.resize(rowBytes * height);
    const MutableImageView copy{planes.turned.data(), static_cast<std::ptrdiff_t>(rowBytes), width, height};
    copyPixels(picture, copy);
    if (chain.changesColor())
        runColorStages(copy, picture, chain, planes);
    else
        straighten(copy, picture, *chain.straighten);
}

void applyColorChain(MutableImageView picture, const ColorChain& chain) {
    ColorChainBuffers buffers;
    applyColorChain(picture, chain, buffers);
}

} // namespace vexa::image
