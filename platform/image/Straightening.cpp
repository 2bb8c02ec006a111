#include "platform/image/Straightening.h"

#include "platform/image/PixelBlend.h"
#include "platform/image/PixelPairsAvx2.h"
#include "platform/image/PixelPairsAvx512.h"
#include "platform/image/RowBands.h"
#include "platform/image/TurnedMapping.h"
#include "platform/image/VectorChoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexa::image {
namespace {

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

// Where a row of output samples the source: positions in 1/65536 pixel, the
// mixing weights their bits 8...15.
struct SourceWalk {
    int64_t x, y;
    int32_t stepX, stepY;
};

// One output pixel; its four source pixels clamped to the picture.
inline uint32_t samplePixel(ImageView source, int64_t sx, int64_t sy) {
    const int w = source.width, h = source.height;
    const int64_t fx = sx >> 16, fy = sy >> 16;
    const uint32_t tx = static_cast<uint32_t>((sx >> 8) & 0xff), ty = static_cast<uint32_t>((sy >> 8) & 0xff);
#if defined(__SSE2__)
    // Inside the picture the pixels to mix lie side by side.
    if (fx >= 0 && fx < w - 1 && fy >= 0 && fy < h - 1) {
        const uint8_t* top = source.row(static_cast<int>(fy)) + fx * 4;
        return bilinearPair(top, top + source.stride, tx, ty);
    }
#endif
    const int x0 = static_cast<int>(std::clamp<int64_t>(fx, 0, w - 1));
    const int x1 = static_cast<int>(std::clamp<int64_t>(fx + 1, 0, w - 1));
    const uint8_t* r0 = source.row(static_cast<int>(std::clamp<int64_t>(fy, 0, h - 1)));
    const uint8_t* r1 = source.row(static_cast<int>(std::clamp<int64_t>(fy + 1, 0, h - 1)));
    uint32_t p00, p01, p10, p11;
    std::memcpy(&p00, r0 + x0 * 4, 4);
    std::memcpy(&p01, r0 + x1 * 4, 4);
    std::memcpy(&p10, r1 + x0 * 4, 4);
    std::memcpy(&p11, r1 + x1 * 4, 4);
    return blendPixels(blendPixels(p00, p01, tx), blendPixels(p10, p11, tx), ty);
}

#if VEXA_PIXEL_PAIRS_AVX2
// A group's eight output pixels, each mixed as samplePixel mixes it.
__attribute__((target("avx2"), always_inline)) inline __m256i mixCorners(const avx2::Group& g) {
    using namespace avx2;
    const __m256i tx = fractions(g.x), ty = fractions(g.y);
    const __m256i lowX = lowSpread(tx), highX = highSpread(tx);
    const __m256i low =
        mixWords(mixWords(lowWords(g.topLeft), lowWords(g.topRight), lowX),
                 mixWords(lowWords(g.bottomLeft), lowWords(g.bottomRight), lowX), lowSpread(ty));
    const __m256i high =
        mixWords(mixWords(highWords(g.topLeft), highWords(g.topRight), highX),
                 mixWords(highWords(g.bottomLeft), highWords(g.bottomRight), highX), highSpread(ty));
    return _mm256_packus_epi16(low, high);
}

// Output pixels from x on, eight at a time. Stops at a group whose source
// pixels are not all inside the picture, or fewer than eight left, and
// returns where.
__attribute__((target("avx2"))) int sampleInsideAvx2(ImageView source, uint32_t* out, int x, int width,
                                                     SourceWalk& walk) {
    const avx2::Line line =
        avx2::lineThrough(source.data, source.stride, source.width, source.height, walk.stepX, walk.stepY);
    avx2::Group g;
    for (; x + 8 <= width && avx2::eightCorners(line, walk.x, walk.y, g);
         x += 8, walk.x += 8 * int64_t{walk.stepX}, walk.y += 8 * int64_t{walk.stepY})
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), mixCorners(g));
    return x;
}
#endif

#if VEXA_PIXEL_PAIRS_AVX512
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define VEXA_AVX512_INLINE __attribute__((target("avx512f,avx512bw"), always_inline)) inline

// The AVX2 helpers of mixCorners on sixteen pixels: each 128-bit lane holds
// four pixels as an AVX2 one does, so no step crosses lanes.
VEXA_AVX512_INLINE __m512i spread(__m512i values, bool low) {
    const __m512i twice = _mm512_or_si512(values, _mm512_slli_epi32(values, 16));
    return low ? _mm512_unpacklo_epi32(twice, twice) : _mm512_unpackhi_epi32(twice, twice);
}
// (a·(256 − t) + b·t + 128) >> 8, as mixWords in the AVX2 helpers, is
// a + ((b − a)·t + 128) >> 8, which the rounding high multiply gives in one
// step from t × 128 (`weight`).
VEXA_AVX512_INLINE __m512i mixWords(__m512i a, __m512i b, __m512i weight) {
    return _mm512_add_epi16(a, _mm512_mulhrs_epi16(_mm512_sub_epi16(b, a), weight));
}
VEXA_AVX512_INLINE __m512i halfWords(__m512i pixels, bool low) {
    return low ? _mm512_unpacklo_epi8(pixels, _mm512_setzero_si512())
               : _mm512_unpackhi_epi8(pixels, _mm512_setzero_si512());
}
VEXA_AVX512_INLINE __m512i mixHalf(const avx512::Group& g, __m512i tx, __m512i ty, bool low) {
    const __m512i across = spread(tx, low);
    return mixWords(mixWords(halfWords(g.topLeft, low), halfWords(g.topRight, low), across),
                    mixWords(halfWords(g.bottomLeft, low), halfWords(g.bottomRight, low), across),
                    spread(ty, low));
}

// A group's sixteen output pixels, each mixed as samplePixel mixes it.
VEXA_AVX512_INLINE void storeMixed(const avx512::Group& g, uint32_t* out) {
    // Each position's bits 8...15 times 128.
    const __m512i fraction = _mm512_set1_epi32(0x7f80);
    const __m512i tx = _mm512_and_si512(_mm512_srli_epi32(g.x, 1), fraction),
                  ty = _mm512_and_si512(_mm512_srli_epi32(g.y, 1), fraction);
    _mm512_storeu_si512(out, _mm512_packus_epi16(mixHalf(g, tx, ty, true), mixHalf(g, tx, ty, false)));
}
#undef VEXA_AVX512_INLINE

// sampleInsideAvx2's arithmetic sixteen pixels at a time. Stops where a
// group reads outside the picture or spread wider than 32 pixels, or fewer
// than sixteen are left, and returns where.
__attribute__((target("avx512f,avx512bw"))) int sampleInsideAvx512(ImageView source, uint32_t* out, int x,
                                                                   int width, SourceWalk& walk) {
    const avx512::Line line =
        avx512::lineThrough(source.data, source.stride, source.width, source.height, walk.stepX, walk.stepY);
    const int64_t groups = avx512::forGroupsInside(
        line, walk.x, walk.y, (width - x) / 16,
        [&](const avx512::Group& g, int64_t k)
            __attribute__((target("avx512f,avx512bw"), always_inline)) { storeMixed(g, out + x + 16 * k); });
    x += 16 * static_cast<int>(groups);
    walk.x += groups * line.groupX;
    walk.y += groups * line.groupY;
    return x;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

} // namespace

TurnedMapping turnedMapping(ImageView picture, const ColorChain::Straighten& turn) {
    const double w = picture.width, h = picture.height;
    return TurnedMapping(Rect{0, 0, w, h}, picture.width, picture.height, turn.degrees, turn.scale);
}

void straightenRow(ImageView source, const TurnedMapping& mapping, int y, uint32_t* out) {
    straightenSpan(source, mapping, y, 0, source.width, out);
}

void straightenSpan(ImageView source, const TurnedMapping& mapping, int y, int first, int count,
                    uint32_t* out) {
    const int32_t stepX = static_cast<int32_t>(mapping.step.x), stepY = static_cast<int32_t>(mapping.step.y);
    const TurnedMapping::Position start = mapping.rowStart(y);
    SourceWalk walk{start.x + int64_t{first} * stepX, start.y + int64_t{first} * stepY, stepX, stepY};
#if VEXA_PIXEL_PAIRS_AVX2
    // The vector loops are not called for fewer pixels than they take at
    // once: the grids turn single edge pixels, and each call cost more than
    // the pixel.
    const bool wide = count >= 8 && avx2Loops() && avx2::usable(source.stride, source.width, source.height);
    const bool wider = wide && avx512Loops();
#endif
    for (int x = 0; x < count;) {
#if VEXA_PIXEL_PAIRS_AVX2
        if (wider && count - x >= 16) x = sampleInsideAvx512(source, out, x, count, walk);
        if (wide && count - x >= 8) x = sampleInsideAvx2(source, out, x, count, walk);
#endif
        for (const int end = std::min(count, x + 8); x < end; ++x, walk.x += stepX, walk.y += stepY)
            out[x] = samplePixel(source, walk.x, walk.y);
    }
}

void fetchTurnedPixel(ImageView source, const TurnedMapping& mapping, int y, int x) {
    const TurnedMapping::Position start = mapping.rowStart(y);
    const int64_t sx = start.x + int64_t{x} * static_cast<int32_t>(mapping.step.x);
    const int64_t sy = start.y + int64_t{x} * static_cast<int32_t>(mapping.step.y);
    const int fx = static_cast<int>(std::clamp<int64_t>(sx >> 16, 0, source.width - 1));
    const int fy = static_cast<int>(std::clamp<int64_t>(sy >> 16, 0, source.height - 1));
    __builtin_prefetch(source.row(fy) + fx * 4);
    __builtin_prefetch(source.row(std::min(fy + 1, source.height - 1)) + fx * 4);
}

namespace {

// Row pixel x of the turned picture in float, premultiplied, into the planes.
struct FloatRow {
    float *red, *green, *blue, *alpha;
};

// Two values (a byte × 256, so 8 bits below the byte) mixed by t in
// 1/65536: a − ⌊a·t⌋ + ⌊b·t⌋, within 2/256 of the exact mix and never
// beyond a or b, so 16 bits hold it. The vector loop mixes the same way.
inline uint32_t mixFine(uint32_t a, uint32_t b, uint32_t t) {
    return a - (a * t >> 16) + (b * t >> 16);
}

#if VEXA_PIXEL_PAIRS_AVX2
// The channels of eight BGRA pixels as words of byte × 256, in lowWords' and
// highWords' order.
__attribute__((target("avx2"), always_inline)) inline __m256i lowFineWords(__m256i pixels) {
    return _mm256_unpacklo_epi8(_mm256_setzero_si256(), pixels);
}
__attribute__((target("avx2"), always_inline)) inline __m256i highFineWords(__m256i pixels) {
    return _mm256_unpackhi_epi8(_mm256_setzero_si256(), pixels);
}

// mixFine on every word, t spread over each pixel's channels.
__attribute__((target("avx2"), always_inline)) inline __m256i mixFineWords(__m256i a, __m256i b, __m256i t) {
    return _mm256_add_epi16(_mm256_sub_epi16(a, _mm256_mulhi_epu16(a, t)), _mm256_mulhi_epu16(b, t));
}

// The low 16 bits of eight positions (their weight in 1/65536) over the
// four channel words of their pixel, in lowFineWords' order (`first`, for
// pixels 0, 1, 4 and 5) or highFineWords'.
__attribute__((target("avx2"), always_inline)) inline __m256i spreadWeights(__m256i positions, bool first) {
    const char a = first ? 0 : 8, b = static_cast<char>(a + 1), c = static_cast<char>(a + 4),
               d = static_cast<char>(a + 5);
    return _mm256_shuffle_epi8(positions, _mm256_setr_epi8(a, b, a, b, a, b, a, b, c, d, c, d, c, d, c, d, a,
                                                           b, a, b, a, b, a, b, c, d, c, d, c, d, c, d));
}

// Words x of four lanes as floats x / 256, exactly: 0x4700 above x is the
// float 32768 + x / 256.
__attribute__((target("avx2"), always_inline)) inline __m256 lowFloats(__m256i words) {
    return _mm256_sub_ps(_mm256_castsi256_ps(_mm256_unpacklo_epi16(words, _mm256_set1_epi16(0x4700))),
                         _mm256_set1_ps(32768));
}
__attribute__((target("avx2"), always_inline)) inline __m256 highFloats(__m256i words) {
    return _mm256_sub_ps(_mm256_castsi256_ps(_mm256_unpackhi_epi16(words, _mm256_set1_epi16(0x4700))),
                         _mm256_set1_ps(32768));
}

// Output pixels from x on, eight at a time, with floatPixel's arithmetic:
// every channel at once in words, mixed across, then down; then each
// channel's words spread to floats. Stops at a group whose source pixels are
// not all inside the picture, or fewer than eight left, and returns where.
__attribute__((target("avx2"))) int floatInsideAvx2(ImageView source, FloatRow out, int x, int width,
                                                    SourceWalk& walk) {
    // Kept in registers: the stores below may alias anything in memory.
    SourceWalk at = walk;
    float *const red = out.red, *const green = out.green, *const blue = out.blue, *const alpha = out.alpha;
    const avx2::Line line =
        avx2::lineThrough(source.data, source.stride, source.width, source.height, at.stepX, at.stepY);
    avx2::Group g;
    for (; x + 8 <= width && avx2::eightCorners(line, at.x, at.y, g);
         x += 8, at.x += 8 * int64_t{at.stepX}, at.y += 8 * int64_t{at.stepY}) {
        using namespace avx2;
        const __m256i lowX = spreadWeights(g.x, true), highX = spreadWeights(g.x, false);
        const __m256i low =
            mixFineWords(mixFineWords(lowFineWords(g.topLeft), lowFineWords(g.topRight), lowX),
                         mixFineWords(lowFineWords(g.bottomLeft), lowFineWords(g.bottomRight), lowX),
                         spreadWeights(g.y, true));
        const __m256i high =
            mixFineWords(mixFineWords(highFineWords(g.topLeft), highFineWords(g.topRight), highX),
                         mixFineWords(highFineWords(g.bottomLeft), highFineWords(g.bottomRight), highX),
                         spreadWeights(g.y, false));
        // Pixels 0, 1 (low) and 2, 3 (high) in each half: a 4 × 4 turn of
        // words brings each channel's four pixels together.
        const __m256i even = _mm256_unpacklo_epi16(low, high), odd = _mm256_unpackhi_epi16(low, high);
        const __m256i blueGreen = _mm256_unpacklo_epi16(even, odd),
                      redAlpha = _mm256_unpackhi_epi16(even, odd);
        _mm256_storeu_ps(blue + x, lowFloats(blueGreen));
        _mm256_storeu_ps(green + x, highFloats(blueGreen));
        _mm256_storeu_ps(red + x, lowFloats(redAlpha));
        _mm256_storeu_ps(alpha + x, highFloats(redAlpha));
    }
    walk = at;
    return x;
}
#endif

#if VEXA_PIXEL_PAIRS_AVX512
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define VEXA_AVX512_INLINE __attribute__((target("avx512f,avx512bw"), always_inline)) inline

// Sixteen BGRA pixels' channels as words of byte × 256, each pixel's two
// in its own lane: blue and red, or green and alpha, so the mixed words come
// out in pixel order with no turn of words between lanes.
VEXA_AVX512_INLINE __m512i blueRedWords(__m512i pixels) {
    return _mm512_slli_epi16(pixels, 8);
}
VEXA_AVX512_INLINE __m512i greenAlphaWords(__m512i pixels) {
    return _mm512_and_si512(pixels, _mm512_set1_epi16(static_cast<short>(0xff00)));
}
VEXA_AVX512_INLINE __m512i mixFineWords(__m512i a, __m512i b, __m512i t) {
    return _mm512_add_epi16(_mm512_sub_epi16(a, _mm512_mulhi_epu16(a, t)), _mm512_mulhi_epu16(b, t));
}
// The low 16 bits of sixteen positions (their weight in 1/65536) over both
// words of their pixel.
VEXA_AVX512_INLINE __m512i pixelWeights(__m512i positions) {
    return _mm512_shuffle_epi8(
        positions, _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13)));
}
// Each lane's low or high word x as the float x / 256, exactly: 0x4700
// above x is the float 32768 + x / 256.
VEXA_AVX512_INLINE __m512 lowWordFloats(__m512i words) {
    const __m512i bits = _mm512_mask_blend_epi16(0xaaaaaaaa, words, _mm512_set1_epi32(0x47000000));
    return _mm512_sub_ps(_mm512_castsi512_ps(bits), _mm512_set1_ps(32768));
}
VEXA_AVX512_INLINE __m512 highWordFloats(__m512i words) {
    const __m512i bits = _mm512_or_si512(_mm512_srli_epi32(words, 16), _mm512_set1_epi32(0x47000000));
    return _mm512_sub_ps(_mm512_castsi512_ps(bits), _mm512_set1_ps(32768));
}

// A group's sixteen output pixels into the planes from `x` on, mixed as
// floatInsideAvx2 mixes eight.
VEXA_AVX512_INLINE void storeFloats(const avx512::Group& g, FloatRow out, int64_t x) {
    const __m512i tx = pixelWeights(g.x), ty = pixelWeights(g.y);
    const __m512i blueRed =
        mixFineWords(mixFineWords(blueRedWords(g.topLeft), blueRedWords(g.topRight), tx),
                     mixFineWords(blueRedWords(g.bottomLeft), blueRedWords(g.bottomRight), tx), ty);
    const __m512i greenAlpha =
        mixFineWords(mixFineWords(greenAlphaWords(g.topLeft), greenAlphaWords(g.topRight), tx),
                     mixFineWords(greenAlphaWords(g.bottomLeft), greenAlphaWords(g.bottomRight), tx), ty);
    _mm512_storeu_ps(out.blue + x, lowWordFloats(blueRed));
    _mm512_storeu_ps(out.green + x, lowWordFloats(greenAlpha));
    _mm512_storeu_ps(out.red + x, highWordFloats(blueRed));
    _mm512_storeu_ps(out.alpha + x, highWordFloats(greenAlpha));
}
#undef VEXA_AVX512_INLINE

// floatInsideAvx2's arithmetic sixteen pixels at a time. Stops where a group
// reads outside the picture or spread wider than 32 pixels, or fewer than
// sixteen are left, and returns where.
__attribute__((target("avx512f,avx512bw"))) int floatInsideAvx512(ImageView source, FloatRow out, int x,
                                                                  int width, SourceWalk& walk) {
    const avx512::Line line =
        avx512::lineThrough(source.data, source.stride, source.width, source.height, walk.stepX, walk.stepY);
    const FloatRow from{out.red + x, out.green + x, out.blue + x, out.alpha + x};
    const int64_t groups = avx512::forGroupsInside(
        line, walk.x, walk.y, (width - x) / 16,
        [&](const avx512::Group& g, int64_t k)
            __attribute__((target("avx512f,avx512bw"), always_inline)) { storeFloats(g, from, 16 * k); });
    x += 16 * static_cast<int>(groups);
    walk.x += groups * line.groupX;
    walk.y += groups * line.groupY;
    return x;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// One output pixel in float; its four source pixels clamped to the picture.
inline void floatPixel(ImageView source, int64_t sx, int64_t sy, FloatRow out, int x) {
    const int w = source.width, h = source.height;
    const int64_t fx = sx >> 16, fy = sy >> 16;
    const uint32_t tx = static_cast<uint32_t>(sx & 0xffff), ty = static_cast<uint32_t>(sy & 0xffff);
    const int x0 = static_cast<int>(std::clamp<int64_t>(fx, 0, w - 1));
    const int x1 = static_cast<int>(std::clamp<int64_t>(fx + 1, 0, w - 1));
    const uint8_t* r0 = source.row(static_cast<int>(std::clamp<int64_t>(fy, 0, h - 1)));
    const uint8_t* r1 = source.row(static_cast<int>(std::clamp<int64_t>(fy + 1, 0, h - 1)));
    const uint8_t *p00 = r0 + x0 * 4, *p01 = r0 + x1 * 4, *p10 = r1 + x0 * 4, *p11 = r1 + x1 * 4;
    const auto mix = [&](int c) {
        const uint32_t top = mixFine(uint32_t{p00[c]} << 8, uint32_t{p01[c]} << 8, tx);
        const uint32_t bottom = mixFine(uint32_t{p10[c]} << 8, uint32_t{p11[c]} << 8, tx);
        return static_cast<float>(mixFine(top, bottom, ty)) * (1.0f / 256);
    };
    out.blue[x] = mix(0);
    out.green[x] = mix(1);
    out.red[x] = mix(2);
    out.alpha[x] = mix(3);
}

} // namespace

void straightenRow(ImageView source, const TurnedMapping& mapping, int y, float* red, float* green,
                   float* blue, float* alpha) {
    const int w = source.width;
    const TurnedMapping::Position start = mapping.rowStart(y);
    SourceWalk walk{start.x, start.y, static_cast<int32_t>(mapping.step.x),
                    static_cast<int32_t>(mapping.step.y)};
    const FloatRow out{red, green, blue, alpha};
#if VEXA_PIXEL_PAIRS_AVX2
    const bool wide = avx2Loops() && avx2::usable(source.stride, source.width, source.height);
    const bool wider = wide && avx512Loops();
#endif
    for (int x = 0; x < w;) {
#if VEXA_PIXEL_PAIRS_AVX2
        if (wider) x = floatInsideAvx512(source, out, x, w, walk);
        if (wide) x = floatInsideAvx2(source, out, x, w, walk);
#endif
        for (const int end = std::min(w, x + 8); x < end; ++x, walk.x += walk.stepX, walk.y += walk.stepY)
            floatPixel(source, walk.x, walk.y, out, x);
    }
}

void straighten(ImageView source, MutableImageView target, const ColorChain::Straighten& turn) {
    if (source.isEmpty() || target.width != source.width || target.height != source.height) return;
    // The whole picture turned in place: the source rectangle is the picture itself.
    const TurnedMapping mapping = turnedMapping(source, turn);
    forEachRowBand(source.height, source.width * 4, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            straightenRow(source, mapping, y, reinterpret_cast<uint32_t*>(target.row(y)));
    });
}

} // namespace vexa::image
