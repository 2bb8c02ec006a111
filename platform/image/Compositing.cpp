/*
 * Lays one premultiplied, 4-byte-per-pixel image over another, fills images with a colour and
 * mixes two images by weight. The public functions clip or check sizes, turn factors from 0 to 1
 * into bytes, and hand bands of rows to the row functions above them. Rounding rests on one
 * division-free formula, which the AVX2 loops repeat in 16-bit lanes so that both paths give the
 * same bytes. Those loops run first when avx2Loops() allows, and the plain loops finish the pixels
 * or bytes left over.
 */
#include "platform/image/Compositing.h"

#include "platform/image/RowBands.h"
#include "platform/image/VectorChoice.h"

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
    // For x = 100 × 127 = 12700, this gives 12828, then (12828 + 50) >> 8 = 50, and 12700 / 255 is
    // 49.8.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// A factor 0…1 as 0…255; NaN counts as 0.
uint32_t toByteFactor(double factor) {
    // NaN fails the comparison and so becomes 0, as negative factors do. Halves round up: 0.5
    // gives 127.5 and then 128.
    const double f = factor > 0 ? std::min(factor, 1.0) : 0.0;
    return static_cast<uint32_t>(std::lround(f * 255.0));
}

// Of the `count` pixels at `s`, how many lead in fully transparent, counted
// four at a time: widgets leave most of a frame-sized overlay clear.
int clearPixels(const uint8_t* s, int count) {
    // On a little-endian machine these bits are bytes 3 and 7 of the 8 loaded, the alphas of two
    // pixels.
    constexpr uint64_t alphas = 0xff000000ff000000u;
    int clear = 0;
    for (; clear + 4 <= count; clear += 4) {
        uint64_t first, second;
        std::memcpy(&first, s + 4 * clear, 8);
        std::memcpy(&second, s + 4 * clear + 8, 8);
        // A group with a visible pixel is not counted even in part, so the result is a multiple of
        // four and may fall short of the true run. The caller tests the next pixels itself.
        if (((first | second) & alphas) != 0) break;
    }
    return clear;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four pixels' channels in 16-bit lanes laid over four of the target: s + d × (255 − a) / 255,
// rounded, kept to a byte as the plain loop's store keeps it.
__attribute__((target("avx2"), always_inline)) inline __m256i overFour(__m128i source, __m128i target) {
    const __m256i s = _mm256_cvtepu8_epi16(source), d = _mm256_cvtepu8_epi16(target);
    // Each pixel's alpha, lane 3 of its four, is copied over its four lanes so that one multiply
    // serves every channel.
    const __m256i alpha =
        _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    // The largest value is 255 × 255 + 128 = 65153, which fits an unsigned 16-bit lane; the shifts
    // below must therefore be logical, not arithmetic.
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)),
                                       _mm256_set1_epi16(128));
    const __m256i kept = _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
    // Without the mask, the caller's saturating pack would turn a sum of 300 into 255, where the
    // plain loop's cast stores 44. Sums pass 255 only if a colour byte exceeds its pixel's alpha.
    return _mm256_and_si256(_mm256_add_epi16(s, kept), _mm256_set1_epi16(0xff));
}

// overRow's arithmetic eight pixels at a time; returns where fewer than eight are left.
__attribute__((target("avx2"))) int overAvx2(uint8_t* d, const uint8_t* s, int width) {
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        const __m256i alpha = _mm256_and_si256(source, alphas);
        // A pixel with alpha 0 can still carry colour bytes, which the sum would add to the
        // target. The plain loop skips such pixels, so this mask keeps them out here too.
        const __m256i clear = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
        if (_mm256_movemask_epi8(clear) == -1) continue;
        auto* out = reinterpret_cast<__m256i*>(d + 4 * i);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphas)) == -1) {
            _mm256_storeu_si256(out, source);
            continue;
        }
        const __m256i target = _mm256_loadu_si256(out);
        const __m256i low = overFour(_mm256_castsi256_si128(source), _mm256_castsi256_si128(target));
        const __m256i high =
            overFour(_mm256_extracti128_si256(source, 1), _mm256_extracti128_si256(target, 1));
        // The pack works within 128-bit halves and yields pixels 0 1 4 5 2 3 6 7; the permute puts
        // them back in order.
        const __m256i laid =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), _MM_SHUFFLE(3, 1, 2, 0));
        // Clear source pixels leave the target as it was.
        _mm256_storeu_si256(out, _mm256_blendv_epi8(laid, target, clear));
    }
    return i;
}
#endif

void overRow(uint8_t* d, const uint8_t* s, int width) {
    int first = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) first = overAvx2(d, s, width);
#endif
    d += 4 * first;
    s += 4 * first;
    for (int i = first; i < width; ++i, d += 4, s += 4) {
        const uint32_t a = s[3];
        if (a == 0) {
            // The current pixel is clear as well, but the loop's own step moves past it, so only
            // the ones after it are counted and skipped here.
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

// Colour is premultiplied, so opacity scales colour and alpha alike. With opacity 128, an opaque
// source pixel of colour 100 over a colour of 200 gets a = 128 and keep = 127, giving 50 + 100 =
// 150.
void overRowWithOpacity(uint8_t* d, const uint8_t* s, int width, uint32_t opacity) {
    for (int i = 0; i < width; ++i, d += 4, s += 4) {
        const uint32_t a = div255(s[3] * opacity);
        // The scaled alpha can round to 0 for a faint pixel, such as alpha 1 at opacity 100; the
        // target then stays untouched.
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
        // Both inputs are loaded before the store at the same offset, which is what lets the
        // output be one of them.
        const __m256i x = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i))),
                                                weightKeep),
                             _mm256_mullo_epi16(_mm256_cvtepu8_epi16(
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))),
                                                weightTo)),
            half);
        const __m256i v = _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
        // Packing v with itself leaves the wanted bytes in quarters 0 and 2; the permute brings
        // these together in the lower half that is stored.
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
    // The weights add up to 255, so t must not exceed 255. Bytes 10 and 20 at t = 128 give 1270 +
    // 2560 = 3830, which rounds to 15.
    const uint16_t to = static_cast<uint16_t>(t), keep = static_cast<uint16_t>(255 - t);
    size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) i = mixAvx2(a, b, to, keep, out, i, bytes);
#endif
    for (; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(div255(a[i] * keep + b[i] * to));
}

} // namespace

// Replaces pixels rather than blending, so a translucent colour leaves the target translucent.
void fill(MutableImageView target, Color color) {
    if (target.isEmpty()) return;
    const auto pixel = color.premultipliedBGRA();
    uint32_t word;
    std::memcpy(&word, pixel.data(), 4);
    forEachRowBand(target.height, target.width, [&](int y0, int y1) {
        const int width = target.width;
        // Byte writes may alias variables captured by reference; local copies spare the loop from
        // reloading them.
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
    // The position may be negative or run past the edges. A source 50 wide at x = -10 on a target
    // 100 wide covers columns 0 to 39 and is read from its column 10 on.
    const PixelRect placed =
        PixelRect{x, y, source.width, source.height}.intersection({0, 0, target.width, target.height});
    if (placed.isEmpty() || source.isEmpty()) return;
    const uint32_t o = toByteFactor(opacity);
    if (o == 0) return;
    const MutableImageView d = target.cropped(placed);
    const ImageView s = source.cropped({placed.x - x, placed.y - y, placed.width, placed.height});
    forEachRowBand(d.height, d.width, [&](int y0, int y1) {
        for (int row = y0; row < y1; ++row) {
            // Both branches give the same bytes at 255, since scaling by 255 / 255 changes
            // nothing; overRow merely has the faster paths.
            if (o == 255)
                overRow(d.row(row), s.row(row), d.width);
            else
                overRowWithOpacity(d.row(row), s.row(row), d.width, o);
        }
    });
}

void mix(ImageView from, ImageView to, double factor, MutableImageView result) {
    // The rows are walked with the result's width and height, so a smaller input would be read
    // past its end. The throw comes before anything is written.
    if (from.width != to.width || from.height != to.height || from.width != result.width ||
        from.height != result.height)
        throw std::invalid_argument("mix needs images of one size");
    // A factor of 0 reproduces `from` exactly and 1 reproduces `to`, as the other weight is then
    // 0.
    const uint32_t toWeight = toByteFactor(factor);
    forEachRowBand(result.height, result.width, [&, toWeight](int y0, int y1) {
        const size_t bytes = static_cast<size_t>(result.width) * 4;
        for (int y = y0; y < y1; ++y)
            mixRow(from.row(y), to.row(y), toWeight, result.row(y), bytes);
    });
}

// The result takes its size from `from`; if `to` differs, mix throws and no image is returned.
Image mixed(ImageView from, ImageView to, double factor) {
    Image result(from.width, from.height);
    mix(from, to, factor, mutableView(result));
    return result;
}

} // namespace vexa::image
