#include "platform/image/Compositing.h"

#include "platform/image/RowBands.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vexa::image {
namespace {

// round(x / 255) for 0 ≤ x ≤ 255 × 255, without a division.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// A factor 0…1 as 0…255; NaN counts as 0.
uint32_t toByteFactor(double factor) {
    const double f = factor > 0 ? std::min(factor, 1.0) : 0.0;
    return static_cast<uint32_t>(std::lround(f * 255.0));
}

// Of the `count` pixels at `s`, how many lead in fully transparent, counted
// four at a time: widgets leave most of a frame-sized overlay clear.
int clearPixels(const uint8_t* s, int count) {
    constexpr uint64_t alphas = 0xff000000ff000000u;
    int clear = 0;
    for (; clear + 4 <= count; clear += 4) {
        uint64_t first, second;
        std::memcpy(&first, s + 4 * clear, 8);
        std::memcpy(&second, s + 4 * clear + 8, 8);
        if (((first | second) & alphas) != 0) break;
    }
    return clear;
}

void overRow(uint8_t* d, const uint8_t* s, int width) {
    for (int i = 0; i < width; ++i, d += 4, s += 4) {
        const uint32_t a = s[3];
        if (a == 0) {
            const int skip = clearPixels(s + 4, width - i - 1);
            i += skip;
            d += 4 * skip;
            s += 4 * skip;
            continue;
        }
        if (a == 255) {
            std::memcpy(d, s, 4);
            continue;
        }
        const uint32_t keep = 255 - a;
        for (int c = 0; c < 4; ++c)
            d[c] = static_cast<uint8_t>(s[c] + div255(d[c] * keep));
    }
}

void overRowWithOpacity(uint8_t* d, const uint8_t* s, int width, uint32_t opacity) {
    for (int i = 0; i < width; ++i, d += 4, s += 4) {
        const uint32_t a = div255(s[3] * opacity);
        if (a == 0) continue;
        const uint32_t keep = 255 - a;
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<uint8_t>(div255(s[c] * opacity) + div255(d[c] * keep));
        d[3] = static_cast<uint8_t>(a + div255(d[3] * keep));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// mixRow's arithmetic sixteen bytes at a time in 16-bit lanes from i on;
// returns where fewer than sixteen are left.
__attribute__((target("avx2"))) size_t mixAvx2(const uint8_t* a, const uint8_t* b, uint16_t to, uint16_t keep,
                                               uint8_t* out, size_t i, size_t bytes) {
    const __m256i weightTo = _mm256_set1_epi16(static_cast<short>(to));
    const __m256i weightKeep = _mm256_set1_epi16(static_cast<short>(keep));
    const __m256i half = _mm256_set1_epi16(128);
    for (; i + 16 <= bytes; i += 16) {
        const __m256i x = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i))),
                                                weightKeep),
                             _mm256_mullo_epi16(_mm256_cvtepu8_epi16(
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))),
                                                weightTo)),
            half);
        const __m256i v = _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
        const __m256i packed = _mm256_packus_epi16(v, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0))));
    }
    return i;
}
#endif

// Bytes of `a` and `b` mixed by t / 255 of `b`, rounded. Every sum fits 16
// bits (255 × 255 + 128 + 255), so vector lanes stay narrow. `out` may be `a`.
void mixRow(const uint8_t* a, const uint8_t* b, uint32_t t, uint8_t* out, size_t bytes) {
    const uint16_t to = static_cast<uint16_t>(t), keep = static_cast<uint16_t>(255 - t);
    size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) i = mixAvx2(a, b, to, keep, out, i, bytes);
#endif
    for (; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(div255(a[i] * keep + b[i] * to));
}

} // namespace

void fill(MutableImageView target, Color color) {
    if (target.isEmpty()) return;
    const auto pixel = color.premultipliedBGRA();
    uint32_t word;
    std::memcpy(&word, pixel.data(), 4);
    forEachRowBand(target.height, target.width, [&](int y0, int y1) {
        const int width = target.width;
        const uint32_t pixel = word;
        for (int y = y0; y < y1; ++y) {
            auto* row = target.row(y);
            for (int x = 0; x < width; ++x)
                std::memcpy(row + x * 4, &pixel, 4);
        }
    });
}

Image solidImage(int width, int height, Color color) {
    Image image(width, height);
    fill(mutableView(image), color);
    return image;
}

void sourceOver(MutableImageView target, ImageView source, int x, int y, double opacity) {
    const PixelRect placed =
        PixelRect{x, y, source.width, source.height}.intersection({0, 0, target.width, target.height});
    if (placed.isEmpty() || source.isEmpty()) return;
    const uint32_t o = toByteFactor(opacity);
    if (o == 0) return;
    const MutableImageView d = target.cropped(placed);
    const ImageView s = source.cropped({placed.x - x, placed.y - y, placed.width, placed.height});
    forEachRowBand(d.height, d.width, [&](int y0, int y1) {
        for (int row = y0; row < y1; ++row) {
            if (o == 255)
                overRow(d.row(row), s.row(row), d.width);
            else
                overRowWithOpacity(d.row(row), s.row(row), d.width, o);
        }
    });
}

void mix(ImageView from, ImageView to, double factor, MutableImageView result) {
    if (from.width != to.width || from.height != to.height || from.width != result.width ||
        from.height != result.height)
        throw std::invalid_argument("mix needs images of one size");
    const uint32_t toWeight = toByteFactor(factor);
    forEachRowBand(result.height, result.width, [&, toWeight](int y0, int y1) {
        const size_t bytes = static_cast<size_t>(result.width) * 4;
        for (int y = y0; y < y1; ++y)
            mixRow(from.row(y), to.row(y), toWeight, result.row(y), bytes);
    });
}

Image mixed(ImageView from, ImageView to, double factor) {
    Image result(from.width, from.height);
    mix(from, to, factor, mutableView(result));
    return result;
}

} // namespace vexa::image
