#include "platform/image/ColorChain.h"

#include "platform/image/ColorStages.h"
#include "platform/image/RowBands.h"
#include "platform/image/Straightening.h"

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

void boxRow(const float* in, float* out, int width, int radius) {
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    const int last = width - 1;
    float sum = in[0] * static_cast<float>(radius + 1);
    for (int k = 1; k <= radius; ++k)
        sum += in[std::min(k, last)];
    for (int x = 0; x < width; ++x) {
        out[x] = sum * scale;
        sum += in[std::min(x + radius + 1, last)] - in[std::max(x - radius, 0)];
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

void gaussianBlur(float* plane, int width, int height, double sigma, float* scratch) {
    if (width <= 0 || height <= 0 || !(sigma > 0)) return;
    const auto radii = boxRadii(sigma);
    // Down the columns: plane → scratch → plane → scratch.
    float* from = plane;
    float* to = scratch;
    int passes = 0;
    for (int radius : radii)
        if (radius > 0) {
            boxColumns(from, to, width, height, radius);
            std::swap(from, to);
            ++passes;
        }
    // Along the rows, all passes per row while it is in cache, back into `plane`.
    forEachRowBand(height, width, [&](int y0, int y1) {
        std::vector<float> a(static_cast<size_t>(width)), b(static_cast<size_t>(width));
        for (int y = y0; y < y1; ++y) {
            const size_t offset = static_cast<size_t>(y) * width;
            std::memcpy(a.data(), from + offset, sizeof(float) * width);
            for (int radius : radii)
                if (radius > 0) {
                    boxRow(a.data(), b.data(), width, radius);
                    std::swap(a, b);
                }
            std::memcpy(plane + offset, a.data(), sizeof(float) * width);
        }
    });
    (void)passes;
}

void applyColorChain(MutableImageView picture, const ColorChain& chain, ColorChainBuffers& buffers) {
    if (picture.isEmpty()) return;
    auto& planes = buffers.planes();
    if (!chain.straighten) {
        runColorStages(picture, picture, chain, planes);
        return;
    }
    // Turned into the chain's own buffer, which the colour stages then read:
    // the picture is written once, by the last of them.
    const int width = picture.width, height = picture.height;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    planes.turned.resize(rowBytes * height);
    const MutableImageView turned{planes.turned.data(), static_cast<std::ptrdiff_t>(rowBytes), width, height};
    straighten(picture, turned, *chain.straighten);
    if (chain.changesColor())
        runColorStages(turned, picture, chain, planes);
    else
        copyPixels(turned, picture);
}

void applyColorChain(MutableImageView picture, const ColorChain& chain) {
    ColorChainBuffers buffers;
    applyColorChain(picture, chain, buffers);
}

} // namespace vexa::image
