#include "platform/image/ColorChain.h"

#include "platform/image/ColorStages.h"
#include "platform/image/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <numbers>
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

namespace {

// Two BGRA pixels mixed by `weight` of the second (0...256), two channels
// per 32-bit word; rounded, so equal pixels stay as they are.
inline uint32_t blendPixels(uint32_t p0, uint32_t p1, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t rb = (((p0 & 0xff00ffu) * keep + (p1 & 0xff00ffu) * weight + 0x800080u) >> 8) & 0xff00ffu;
    const uint32_t ag =
        (((p0 >> 8) & 0xff00ffu) * keep + ((p1 >> 8) & 0xff00ffu) * weight + 0x800080u) & 0xff00ff00u;
    return rb | ag;
}

#if defined(__SSE2__)
// Four source pixels mixed by `tx` across, then `ty` down, as blendPixels
// does, from pixel pairs loaded together: `top` holds p00 and p01,
// `bottom` p10 and p11. Both rows are mixed at once in 16-bit lanes, where
// every sum (at most 255 × 256 + 128) fits as in blendPixels.
inline uint32_t bilinearPair(const uint8_t* top, const uint8_t* bottom, uint32_t tx, uint32_t ty) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i rows = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
    const __m128i left = _mm_unpacklo_epi8(rows, zero);  // p00, p10
    const __m128i right = _mm_unpackhi_epi8(rows, zero); // p01, p11
    const __m128i across = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(static_cast<short>(256 - tx))),
                                    _mm_mullo_epi16(right, _mm_set1_epi16(static_cast<short>(tx)))),
                      half),
        8);
    const __m128i down = _mm_srli_epi16(
        _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(across, _mm_set1_epi16(static_cast<short>(256 - ty))),
                          _mm_mullo_epi16(_mm_srli_si128(across, 8), _mm_set1_epi16(static_cast<short>(ty)))),
            half),
        8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(down, zero)));
}
#endif

// ---- Straightening (on 8-bit pixels, before the colour stages) ----

void straightenPicture(MutableImageView picture, const ColorChain::Straighten& turn,
                       std::vector<uint8_t>& copy) {
    const int w = picture.width, h = picture.height;
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    copy.resize(rowBytes * h);
    forEachRowBand(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(copy.data() + static_cast<size_t>(y) * rowBytes, picture.row(y), rowBytes);
    });
    const double theta = turn.degrees * std::numbers::pi / 180;
    const double scale = turn.scale > 0 ? turn.scale : 1;
    // Output p shows source mid + R(−θ)(p − mid) / scale, y downwards; along
    // a row the source position moves by (c, −s) per pixel. Positions are in
    // 1/256 pixel, weights in 1/256.
    const double c = std::cos(theta) / scale, s = std::sin(theta) / scale;
    const double midX = w / 2.0, midY = h / 2.0;
    const int32_t stepX = static_cast<int32_t>(std::lround(c * 65536)),
                  stepY = static_cast<int32_t>(std::lround(-s * 65536));
    forEachRowBand(h, w * 4, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(picture.row(y));
            const double dy = y + 0.5 - midY, dx = 0.5 - midX;
            int64_t sx = std::llround((midX + c * dx + s * dy - 0.5) * 65536);
            int64_t sy = std::llround((midY - s * dx + c * dy - 0.5) * 65536);
            for (int x = 0; x < w; ++x, sx += stepX, sy += stepY) {
                const int64_t fx = sx >> 16, fy = sy >> 16;
                const uint32_t tx = static_cast<uint32_t>((sx >> 8) & 0xff),
                               ty = static_cast<uint32_t>((sy >> 8) & 0xff);
#if defined(__SSE2__)
                // Inside the picture the pixels to mix lie side by side.
                if (fx >= 0 && fx < w - 1 && fy >= 0 && fy < h - 1) {
                    const uint8_t* top = copy.data() + static_cast<size_t>(fy) * rowBytes + fx * 4;
                    out[x] = bilinearPair(top, top + rowBytes, tx, ty);
                    continue;
                }
#endif
                const int x0 = static_cast<int>(std::clamp<int64_t>(fx, 0, w - 1));
                const int x1 = static_cast<int>(std::clamp<int64_t>(fx + 1, 0, w - 1));
                const uint8_t* r0 =
                    copy.data() + static_cast<size_t>(std::clamp<int64_t>(fy, 0, h - 1)) * rowBytes;
                const uint8_t* r1 =
                    copy.data() + static_cast<size_t>(std::clamp<int64_t>(fy + 1, 0, h - 1)) * rowBytes;
                uint32_t p00, p01, p10, p11;
                std::memcpy(&p00, r0 + x0 * 4, 4);
                std::memcpy(&p01, r0 + x1 * 4, 4);
                std::memcpy(&p10, r1 + x0 * 4, 4);
                std::memcpy(&p11, r1 + x1 * 4, 4);
                out[x] = blendPixels(blendPixels(p00, p01, tx), blendPixels(p10, p11, tx), ty);
            }
        }
    });
}
} // namespace

void applyColorChain(MutableImageView picture, const ColorChain& chain, ColorChainBuffers& buffers) {
    if (picture.isEmpty()) return;
    auto& planes = buffers.planes();
    if (chain.straighten) straightenPicture(picture, *chain.straighten, planes.turned);
    runColorStages(picture, chain, planes);
}

void applyColorChain(MutableImageView picture, const ColorChain& chain) {
    ColorChainBuffers buffers;
    applyColorChain(picture, chain, buffers);
}

} // namespace vexa::image
