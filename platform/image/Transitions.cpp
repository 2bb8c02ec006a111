#include "platform/image/Transitions.h"

#include "platform/image/RowBands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vexa::image {
namespace {

double unit(double v) {
    return v > 0 ? (v < 1 ? v : 1) : 0; // NaN: 0
}

void requireSameSize(ImageView a, ImageView b, ImageView c) {
    if (a.width != b.width || a.height != b.height || a.width != c.width || a.height != c.height)
        throw std::invalid_argument("transition pictures must have one size");
}

// Box radii whose three-pass cascade is about a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    const double ideal = std::sqrt(4 * sigma * sigma + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int smaller = static_cast<int>(
        std::lround((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4)));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i)
        radii[i] = ((i < smaller ? lower : lower + 2) - 1) / 2;
    return radii;
}

// One box pass along a row of BGRA pixels, edges repeating.
void boxPixels(const uint8_t* in, uint8_t* out, int width, int radius) {
    const uint32_t multiplier = static_cast<uint32_t>(std::lround(65536.0 / (2 * radius + 1)));
    const int last = width - 1;
    uint32_t sum[4];
    for (int c = 0; c < 4; ++c) {
        sum[c] = in[c] * static_cast<uint32_t>(radius + 1);
        for (int k = 1; k <= radius; ++k)
            sum[c] += in[std::min(k, last) * 4 + c];
    }
    for (int x = 0; x < width; ++x) {
        const uint8_t* add = in + std::min(x + radius + 1, last) * 4;
        const uint8_t* drop = in + std::max(x - radius, 0) * 4;
        for (int c = 0; c < 4; ++c) {
            out[x * 4 + c] =
                static_cast<uint8_t>(std::min<uint32_t>((sum[c] * multiplier + 32768) >> 16, 255));
            sum[c] += add[c] - drop[c];
        }
    }
}

// Bilinear sample of a BGRA picture at (x, y) in pixel-centre coordinates,
// edges repeating, into four floats.
inline void sample(ImageView picture, float x, float y, float* out) {
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    const int x0 = std::clamp(static_cast<int>(fx), 0, picture.width - 1);
    const int x1 = std::min(std::max(static_cast<int>(fx) + 1, 0), picture.width - 1);
    const int y0 = std::clamp(static_cast<int>(fy), 0, picture.height - 1);
    const int y1 = std::min(std::max(static_cast<int>(fy) + 1, 0), picture.height - 1);
    const uint8_t* a = picture.row(y0) + x0 * 4;
    const uint8_t* b = picture.row(y0) + x1 * 4;
    const uint8_t* c = picture.row(y1) + x0 * 4;
    const uint8_t* d = picture.row(y1) + x1 * 4;
    for (int k = 0; k < 4; ++k) {
        const float top = a[k] + (b[k] - a[k]) * tx;
        const float bottom = c[k] + (d[k] - c[k]) * tx;
        out[k] = top + (bottom - top) * ty;
    }
}

} // namespace

void fadeTowards(MutableImageView picture, Color color, double amount) {
    const uint32_t t = static_cast<uint32_t>(std::lround(unit(amount) * 256));
    if (t == 0 || picture.isEmpty()) return;
    const auto target = color.premultipliedBGRA();
    forEachRowBand(picture.height, picture.width, [&](int y0, int y1) {
        const uint32_t keep = 256 - t, weight = t;
        std::array<uint32_t, 4> add;
        for (int c = 0; c < 4; ++c)
            add[c] = target[c] * weight + 128;
        const size_t bytes = static_cast<size_t>(picture.width) * 4;
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = picture.row(y);
            for (size_t i = 0; i < bytes; ++i)
                p[i] = static_cast<uint8_t>((p[i] * keep + add[i & 3]) >> 8);
        }
    });
}

void exposureAdjust(MutableImageView picture, double ev) {
    if (picture.isEmpty() || !(std::abs(ev) > 0)) return;
    const uint32_t gain = static_cast<uint32_t>(std::lround(std::exp2(std::min(ev, 16.0)) * 256));
    forEachRowBand(picture.height, picture.width, [&](int y0, int y1) {
        const uint32_t g = gain;
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = picture.row(y);
            for (int x = 0; x < picture.width; ++x, p += 4) {
                const uint32_t a = p[3];
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint8_t>(std::min((p[c] * g + 128) >> 8, a));
            }
        }
    });
}

void whipFrame(ImageView from, ImageView to, double shift, double blurRadius, MutableImageView result) {
    requireSameSize(from, to, result);
    if (result.isEmpty()) return;
    const int width = result.width;
    const int moved = static_cast<int>(
        std::lround(std::clamp(std::isfinite(shift) ? shift : 0.0, 0.0, static_cast<double>(width))));
    const auto radii = blurRadius > 0.5 ? boxRadii(blurRadius / 2) : std::array<int, 3>{};
    forEachRowBand(result.height, width * 4, [&](int y0, int y1) {
        std::vector<uint8_t> a(static_cast<size_t>(width) * 4), b(a.size());
        for (int y = y0; y < y1; ++y) {
            // `from` from `moved` on, then `to` from its left edge.
            const size_t kept = static_cast<size_t>(width - moved) * 4;
            std::memcpy(a.data(), from.row(y) + static_cast<size_t>(moved) * 4, kept);
            std::memcpy(a.data() + kept, to.row(y), static_cast<size_t>(moved) * 4);
            for (int radius : radii)
                if (radius > 0) {
                    boxPixels(a.data(), b.data(), width, radius);
                    std::swap(a, b);
                }
            std::memcpy(result.row(y), a.data(), a.size());
        }
    });
}

void zoomFrame(ImageView from, double fromScale, ImageView to, double toScale, double mix, double blurAmount,
               MutableImageView result) {
    requireSameSize(from, to, result);
    if (result.isEmpty()) return;
    const int w = result.width, h = result.height;
    const float midX = w / 2.0f, midY = h / 2.0f;
    const float inverseFrom = static_cast<float>(1 / std::max(fromScale, 1e-6));
    const float inverseTo = static_cast<float>(1 / std::max(toScale, 1e-6));
    const float m = static_cast<float>(unit(mix));
    // The dissolve of the two magnified pictures at one output position.
    const auto mixed = [&](float x, float y, float* out) {
        float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
        if (m < 1)
            sample(from, midX + (x + 0.5f - midX) * inverseFrom - 0.5f,
                   midY + (y + 0.5f - midY) * inverseFrom - 0.5f, a);
        if (m > 0)
            sample(to, midX + (x + 0.5f - midX) * inverseTo - 0.5f,
                   midY + (y + 0.5f - midY) * inverseTo - 0.5f, b);
        for (int k = 0; k < 4; ++k)
            out[k] = a[k] + (b[k] - a[k]) * m;
    };
    const bool blurred = blurAmount > 0.5 && std::isfinite(blurAmount);
    const float halfDiagonal = std::sqrt(midX * midX + midY * midY);
    // Streak length per pixel of distance from the centre.
    const float streak = blurred ? static_cast<float>(blurAmount) / halfDiagonal : 0;
    forEachRowBand(h, static_cast<int64_t>(w) * 8, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* out = result.row(y);
            const float dy = y + 0.5f - midY;
            for (int x = 0; x < w; ++x) {
                float acc[4] = {0, 0, 0, 0};
                const float dx = x + 0.5f - midX;
                const float length = streak * std::sqrt(dx * dx + dy * dy);
                // About one tap per 1.5 pixels of streak, at most 24.
                const int taps = std::clamp(static_cast<int>(length / 1.5f) + 1, 1, 24);
                for (int k = 0; k < taps; ++k) {
                    // Towards the centre, evenly over the streak.
                    const float along = 1 - streak * (static_cast<float>(k) / taps);
                    float v[4];
                    mixed(midX + dx * along - 0.5f, midY + dy * along - 0.5f, v);
                    for (int c = 0; c < 4; ++c)
                        acc[c] += v[c];
                }
                const float scale = 1.0f / taps;
                for (int c = 0; c < 4; ++c)
                    out[x * 4 + c] = static_cast<uint8_t>(std::min(acc[c] * scale + 0.5f, 255.0f));
            }
        }
    });
}

} // namespace vexa::image
