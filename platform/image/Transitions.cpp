#include "platform/image/Transitions.h"

#include "platform/image/Compositing.h"
#include "platform/image/RowBands.h"
#include "platform/image/Scaling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// The outputs first...last of boxPixels, each channel's sum kept on its own.
void boxInside(const uint8_t* in, uint8_t* out, int first, int last, int radius, uint32_t multiplier) {
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int k = 0; k <= 2 * radius; ++k)
        for (int c = 0; c < 4; ++c)
            sum[c] += in[k * 4 + c];
    for (int i = first;; ++i) {
        for (int c = 0; c < 4; ++c)
            out[i * 4 + c] = static_cast<uint8_t>((sum[c] * multiplier + 32768) >> 16);
        if (i == last) break;
        for (int c = 0; c < 4; ++c)
            sum[c] += in[(i + radius + 1) * 4 + c] - in[(i - radius) * 4 + c];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Pixel i of both rows, a channel in each 32-bit word.
__attribute__((target("avx2"), always_inline)) inline __m256i pixelPair(std::array<const uint8_t*, 2> in,
                                                                        int i) {
    int32_t a, b;
    std::memcpy(&a, in[0] + static_cast<size_t>(i) * 4, 4);
    std::memcpy(&b, in[1] + static_cast<size_t>(i) * 4, 4);
    return _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)));
}

// The same arithmetic for two rows at once, the four sums of a pixel of
// each row in one register.
__attribute__((target("avx2"))) void boxInsideAvx2(std::array<const uint8_t*, 2> in,
                                                   std::array<uint8_t*, 2> out, int first, int last,
                                                   int radius, uint32_t multiplier) {
    __m256i sum = _mm256_setzero_si256();
    for (int k = 0; k <= 2 * radius; ++k)
        sum = _mm256_add_epi32(sum, pixelPair(in, k));
    const __m256i times = _mm256_set1_epi32(static_cast<int32_t>(multiplier)),
                  half = _mm256_set1_epi32(32768);
    for (int i = first;; ++i) {
        const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(sum, times), half), 16);
        const __m256i words = _mm256_packs_epi32(v, v);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const int32_t a = _mm_cvtsi128_si32(_mm256_castsi256_si128(bytes));
        const int32_t b = _mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
        std::memcpy(out[0] + static_cast<size_t>(i) * 4, &a, 4);
        std::memcpy(out[1] + static_cast<size_t>(i) * 4, &b, 4);
        if (i == last) break;
        sum =
            _mm256_add_epi32(sum, _mm256_sub_epi32(pixelPair(in, i + radius + 1), pixelPair(in, i - radius)));
    }
}
#endif

// One box pass along two padded rows of BGRA pixels (`total` pixels each: a
// row with repeated edge pixels on either side, more than the passes reach).
// Positions whose window would leave the buffer keep the nearest result.
void boxPixels(std::array<const uint8_t*, 2> in, std::array<uint8_t*, 2> out, int total, int radius) {
    const uint32_t multiplier = static_cast<uint32_t>(std::lround(65536.0 / (2 * radius + 1)));
    const int first = radius, last = total - radius - 1; // outputs whose window lies inside
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        boxInsideAvx2(in, out, first, last, radius, multiplier);
    else
#endif
        for (int row = 0; row < 2; ++row)
            boxInside(in[row], out[row], first, last, radius, multiplier);
    for (uint8_t* o : out) {
        for (int i = 0; i < first; ++i)
            std::memcpy(o + i * 4, o + first * 4, 4);
        for (int i = last + 1; i < total; ++i)
            std::memcpy(o + i * 4, o + last * 4, 4);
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
    const int radius = std::max({radii[0], radii[1], radii[2]});
    const int pad = 3 * radius + 2; // each pass reads `radius` further out
    forEachRowBand(result.height, width * 4, [&](int y0, int y1) {
        // Two rows at a time, each in a padded buffer of its own; an odd row
        // at the end is blurred beside a copy of itself.
        const size_t bytes = static_cast<size_t>(width + 2 * pad) * 4;
        std::vector<uint8_t> buffers[2][2];
        for (auto& pair : buffers)
            for (auto& buffer : pair)
                buffer.resize(bytes);
        for (int y = y0; y < y1; y += 2) {
            const int rows = std::min(2, y1 - y);
            std::array<uint8_t*, 2> in{}, out{};
            for (int j = 0; j < 2; ++j) {
                in[j] = buffers[j][0].data();
                out[j] = buffers[j][1].data();
                uint8_t* row = in[j] + static_cast<size_t>(pad) * 4;
                const int source = y + std::min(j, rows - 1);
                // `from` from `moved` on, then `to` from its left edge.
                const size_t kept = static_cast<size_t>(width - moved) * 4;
                std::memcpy(row, from.row(source) + static_cast<size_t>(moved) * 4, kept);
                std::memcpy(row + kept, to.row(source), static_cast<size_t>(moved) * 4);
                for (int i = 0; i < pad; ++i) {
                    std::memcpy(in[j] + i * 4, row, 4);
                    std::memcpy(row + (width + i) * 4, row + (width - 1) * 4, 4);
                }
            }
            for (int r : radii)
                if (r > 0) {
                    boxPixels({in[0], in[1]}, out, width + 2 * pad, r);
                    std::swap(in, out);
                }
            for (int j = 0; j < rows; ++j)
                std::memcpy(result.row(y + j), in[j] + static_cast<size_t>(pad) * 4,
                            static_cast<size_t>(width) * 4);
        }
    });
}

void zoomFrame(ImageView from, double fromScale, ImageView to, double toScale, double mix, double blurAmount,
               MutableImageView result, ZoomBuffers& buffers) {
    requireSameSize(from, to, result);
    if (result.isEmpty()) return;
    const double w = result.width, h = result.height;
    const double m = unit(mix);
    const bool blurred = blurAmount > 0.5 && std::isfinite(blurAmount);
    // A long streak hides detail anyway: it is drawn at half size, which
    // quarters the work.
    const bool half = blurred && blurAmount > 6;
    const int workWidth = half ? (result.width + 1) / 2 : result.width;
    const int workHeight = half ? (result.height + 1) / 2 : result.height;
    // The part of a picture about its centre that fills the frame when magnified `times`.
    const auto middle = [](double width, double height, double times) {
        const double k = 1 / std::max(times, 1e-6);
        return Rect{width * (1 - k) / 2, height * (1 - k) / 2, width * k, height * k};
    };
    // Everything is drawn on the working pictures first, so `result` may be an input.
    for (Image* buffer : {&buffers.picture, &buffers.magnified})
        if (buffer->width() != workWidth || buffer->height() != workHeight)
            *buffer = Image(workWidth, workHeight);
    const MutableImageView picture = mutableView(buffers.picture), magnified = mutableView(buffers.magnified);
    if (m < 1) scale(from, middle(w, h, fromScale), picture, ScaleFilter::bilinear);
    if (m > 0) {
        scale(to, middle(w, h, toScale), m < 1 ? magnified : picture, ScaleFilter::bilinear);
        if (m < 1) image::mix(picture, magnified, m, picture);
    }
    if (blurred) {
        // Sixteen taps along each ray towards the centre, evenly over the
        // streak, from four passes that each average the picture with itself
        // magnified: after pass j it holds the taps at magnifications r^i,
        // i < 2^(j+1).
        constexpr int passes = 4;
        const double halfDiagonal = std::sqrt(w * w + h * h) / 2;
        const double shortest = std::max(1 - blurAmount / halfDiagonal, 0.05);
        const double step = std::pow(shortest, 1.0 / (1 << passes));
        for (int pass = 0; pass < passes; ++pass) {
            const double k = std::pow(step, 1 << pass);
            scale(picture, middle(workWidth, workHeight, 1 / k), magnified, ScaleFilter::bilinear);
            image::mix(picture, magnified, 0.5, picture);
        }
    }
    if (half)
        scale(picture, result, ScaleFilter::bilinear);
    else
        copyPixels(picture, result);
}

} // namespace vexa::image
