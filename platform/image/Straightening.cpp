#include "platform/image/Straightening.h"

#include "platform/image/PixelBlend.h"
#include "platform/image/PixelPairsAvx2.h"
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
// Rows `above` and `below` (a word a channel) mixed down by `weights`.
__attribute__((target("avx2"), always_inline)) inline __m256i mixDown(__m256i above, __m256i below,
                                                                      __m256i weights) {
    const __m256i aboveBelow = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8,
                                                9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    return avx2::mixPairs(_mm256_shuffle_epi8(_mm256_packs_epi32(above, below), aboveBelow), weights);
}

// The weights of four positions' fractions t as (256 − t, t) word pairs.
__attribute__((target("avx2"), always_inline)) inline __m128i pairWeights(__m128i positions) {
    const __m128i t = avx2::fractions(positions);
    return _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), t), _mm_slli_epi32(t, 16));
}

// Output pixels from x on, four at a time, each mixed as samplePixel mixes
// it. Stops at a group whose source pixels are not all inside the picture, or
// fewer than four left, and returns where.
__attribute__((target("avx2"))) int sampleInsideAvx2(ImageView source, uint32_t* out, int x, int width,
                                                     SourceWalk& walk) {
    const int w = source.width, h = source.height;
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i stepsX = _mm_mullo_epi32(lanes, _mm_set1_epi32(walk.stepX));
    const __m128i stepsY = _mm_mullo_epi32(lanes, _mm_set1_epi32(walk.stepY));
    const auto inside = [](int64_t first, int64_t last, int size) {
        return std::min(first, last) >= 0 && (std::max(first, last) >> 16) < size - 1;
    };
    for (; x + 4 <= width; x += 4, walk.x += 4 * int64_t{walk.stepX}, walk.y += 4 * int64_t{walk.stepY}) {
        // Positions move in a line, so the group is inside when both ends are.
        if (!inside(walk.x, walk.x + 3 * int64_t{walk.stepX}, w) ||
            !inside(walk.y, walk.y + 3 * int64_t{walk.stepY}, h))
            break;
        const __m128i px = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(walk.x)), stepsX);
        const __m128i py = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(walk.y)), stepsY);
        alignas(16) int32_t offsets[4];
        avx2::pairOffsets(px, py, static_cast<int32_t>(source.stride), offsets);
        const __m128i across = pairWeights(px), down = pairWeights(py);
        const __m256i top = avx2::loadPairs(source.data, offsets, 0);
        const __m256i bottom = avx2::loadPairs(source.data, offsets, source.stride);
        const __m256i even = mixDown(avx2::mixPairs(avx2::evenPairs(top), avx2::evenWeights(across)),
                                     avx2::mixPairs(avx2::evenPairs(bottom), avx2::evenWeights(across)),
                                     avx2::evenWeights(down));
        const __m256i odd =
            mixDown(avx2::mixPairs(avx2::oddPairs(top), avx2::oddWeights(across)),
                    avx2::mixPairs(avx2::oddPairs(bottom), avx2::oddWeights(across)), avx2::oddWeights(down));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), avx2::packPixels(even, odd));
    }
    return x;
}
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
    const bool wide = avx2Loops() && avx2::usable(source.stride, source.height);
#endif
    for (int x = 0; x < count;) {
#if VEXA_PIXEL_PAIRS_AVX2
        if (wide) x = sampleInsideAvx2(source, out, x, count, walk);
#endif
        for (const int end = std::min(count, x + 4); x < end; ++x, walk.x += stepX, walk.y += stepY)
            out[x] = samplePixel(source, walk.x, walk.y);
    }
}

namespace {

// Row pixel x of the turned picture in float, premultiplied, into the planes.
struct FloatRow {
    float *red, *green, *blue, *alpha;
};

#if VEXA_PIXEL_PAIRS_AVX2
// Channel `shift` of eight pixels in float, its byte moved into place by one shuffle.
__attribute__((target("avx2"), always_inline)) inline __m256 channelOf(__m256i pixels, int shift) {
    const char at = static_cast<char>(shift / 8), none = static_cast<char>(0x80);
    const __m256i byte = _mm256_setr_epi8(at, none, none, none, at + 4, none, none, none, at + 8, none, none,
                                          none, at + 12, none, none, none, at, none, none, none, at + 4, none,
                                          none, none, at + 8, none, none, none, at + 12, none, none, none);
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(pixels, byte));
}

// Channel `shift` of four pixels each, mixed across by tx, then down by ty.
__attribute__((target("avx2"), always_inline)) inline __m256
mixChannel(__m256i p00, __m256i p01, __m256i p10, __m256i p11, int shift, __m256 tx, __m256 ty) {
    const __m256 a = channelOf(p00, shift), b = channelOf(p01, shift);
    const __m256 c = channelOf(p10, shift), d = channelOf(p11, shift);
    const __m256 top = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), tx));
    const __m256 bottom = _mm256_add_ps(c, _mm256_mul_ps(_mm256_sub_ps(d, c), tx));
    return _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), ty));
}

// The pixels at eight byte offsets `at` from `data` (first) and the pixels
// beside them (second), in order. Plain loads: gathers are slow on many
// processors.
__attribute__((target("avx2"), always_inline)) inline void pixelPairs(const uint8_t* data, const int32_t* at,
                                                                      __m256i& first, __m256i& second) {
    const auto pair = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + at[k])); };
    const __m256 low = _mm256_castsi256_ps(
        _mm256_setr_m128i(_mm_unpacklo_epi64(pair(0), pair(1)), _mm_unpacklo_epi64(pair(4), pair(5))));
    const __m256 high = _mm256_castsi256_ps(
        _mm256_setr_m128i(_mm_unpacklo_epi64(pair(2), pair(3)), _mm_unpacklo_epi64(pair(6), pair(7))));
    first = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    second = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Output pixels from x on, eight at a time, with floatRow's arithmetic (no
// fused multiply-add, so to the bit): pairs of whole pixels, each
// channel mixed across, then down. Stops at a group whose source pixels are
// not all inside the picture, or fewer than eight left, and returns where.
__attribute__((target("avx2"))) int floatInsideAvx2(ImageView source, FloatRow out, int x, int width,
                                                    SourceWalk& walk) {
    const int w = source.width, h = source.height;
    const auto stride = static_cast<int32_t>(source.stride);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepsX = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(walk.stepX));
    const __m256i stepsY = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(walk.stepY));
    const __m256i fraction = _mm256_set1_epi32(0xffff);
    const __m256 unit = _mm256_set1_ps(1.0f / 65536);
    const auto inside = [](int64_t first, int64_t last, int size) {
        return std::min(first, last) >= 0 && (std::max(first, last) >> 16) < size - 1;
    };
    for (; x + 8 <= width; x += 8, walk.x += 8 * int64_t{walk.stepX}, walk.y += 8 * int64_t{walk.stepY}) {
        if (!inside(walk.x, walk.x + 7 * int64_t{walk.stepX}, w) ||
            !inside(walk.y, walk.y + 7 * int64_t{walk.stepY}, h))
            break;
        const __m256i px = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(walk.x)), stepsX);
        const __m256i py = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(walk.y)), stepsY);
        const __m256 tx = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(px, fraction)), unit);
        const __m256 ty = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(py, fraction)), unit);
        const __m256i offsets =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(py, 16), _mm256_set1_epi32(stride)),
                             _mm256_slli_epi32(_mm256_srai_epi32(px, 16), 2));
        alignas(32) int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
        __m256i p00, p01, p10, p11;
        pixelPairs(source.data, at, p00, p01);
        pixelPairs(source.data + stride, at, p10, p11);
        _mm256_storeu_ps(out.blue + x, mixChannel(p00, p01, p10, p11, 0, tx, ty));
        _mm256_storeu_ps(out.green + x, mixChannel(p00, p01, p10, p11, 8, tx, ty));
        _mm256_storeu_ps(out.red + x, mixChannel(p00, p01, p10, p11, 16, tx, ty));
        // Four opaque neighbours mix to opaque exactly: the mixing is skipped.
        const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
        const __m256i alphas = _mm256_and_si256(
            _mm256_and_si256(_mm256_and_si256(p00, p01), _mm256_and_si256(p10, p11)), opaque);
        _mm256_storeu_ps(out.alpha + x, _mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, opaque)) == -1
                                            ? _mm256_set1_ps(255)
                                            : mixChannel(p00, p01, p10, p11, 24, tx, ty));
    }
    return x;
}
#endif

// One output pixel in float; its four source pixels clamped to the picture.
inline void floatPixel(ImageView source, int64_t sx, int64_t sy, FloatRow out, int x) {
    const int w = source.width, h = source.height;
    constexpr float unit = 1.0f / 65536;
    const int64_t fx = sx >> 16, fy = sy >> 16;
    const float tx = static_cast<float>(sx & 0xffff) * unit, ty = static_cast<float>(sy & 0xffff) * unit;
    const int x0 = static_cast<int>(std::clamp<int64_t>(fx, 0, w - 1));
    const int x1 = static_cast<int>(std::clamp<int64_t>(fx + 1, 0, w - 1));
    const uint8_t* r0 = source.row(static_cast<int>(std::clamp<int64_t>(fy, 0, h - 1)));
    const uint8_t* r1 = source.row(static_cast<int>(std::clamp<int64_t>(fy + 1, 0, h - 1)));
    const uint8_t *p00 = r0 + x0 * 4, *p01 = r0 + x1 * 4, *p10 = r1 + x0 * 4, *p11 = r1 + x1 * 4;
    const auto mix = [&](int c) {
        const float top = static_cast<float>(p00[c]) + static_cast<float>(p01[c] - p00[c]) * tx;
        const float bottom = static_cast<float>(p10[c]) + static_cast<float>(p11[c] - p10[c]) * tx;
        return top + (bottom - top) * ty;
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
    const bool wide = avx2Loops() && avx2::usable(source.stride, source.height);
#endif
    for (int x = 0; x < w;) {
#if VEXA_PIXEL_PAIRS_AVX2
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
