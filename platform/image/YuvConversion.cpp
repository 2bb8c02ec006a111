#include "platform/image/YuvConversion.h"

#include "platform/image/RowBands.h"
#include "platform/image/VectorChoice.h"

#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vexa::image {
namespace {

// BT.709 with Kr = 0.2126, Kb = 0.0722, scaled to 219 (luma) and 224 (chroma)
// steps out of 255, in 16.16 fixed point. Each chroma row sums to zero so grey
// stays exactly at 128.
constexpr int32_t yR = 11966, yG = 40255, yB = 4064;
constexpr int32_t uR = -6596, uG = -22189, uB = 28785;
constexpr int32_t vR = 28785, vG = -26145, vB = -2640;

inline uint8_t luma(const uint8_t* p) {
    return static_cast<uint8_t>(((16 << 16) + yR * p[2] + yG * p[1] + yB * p[0] + (1 << 15)) >> 16);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VEXA_YUV_AVX2 __attribute__((target("avx2"), always_inline)) inline

// The luma of eight BGRA pixels as 32-bit lanes, in order, with luma()'s
// integer arithmetic: each pixel's words B, G, G, R multiplied in pairs, the
// green weight split in two halves as a word holds at most 32767.
VEXA_YUV_AVX2 __m256i lumaEight(__m256i pixels) {
    constexpr char none = -1;
    const __m256i first =
        _mm256_setr_epi8(0, none, 1, none, 1, none, 2, none, 4, none, 5, none, 5, none, 6, none, 0, none, 1,
                         none, 1, none, 2, none, 4, none, 5, none, 5, none, 6, none);
    const __m256i second = _mm256_add_epi8(first, _mm256_set1_epi16(8));
    const __m256i weights = _mm256_set1_epi64x(static_cast<int64_t>(
        uint64_t{yB} | uint64_t{yG / 2 + 1} << 16 | uint64_t{yG / 2} << 32 | uint64_t{yR} << 48));
    // Pixels 0, 1 (then 4, 5) and 2, 3 (then 6, 7): their halves added pair by pair.
    const __m256i sums = _mm256_hadd_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(pixels, first), weights),
                                           _mm256_madd_epi16(_mm256_shuffle_epi8(pixels, second), weights));
    return _mm256_srli_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32((16 << 16) + (1 << 15))), 16);
}

// Sixteen luma values of 32-bit lanes (pixels 0...7, then 8...15) as bytes, in order.
VEXA_YUV_AVX2 void storeLuma(__m256i low, __m256i high, uint8_t* out) {
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
}

// The channel sums of each 2 × 2 block of eight pixels a row, as words
// B, G, R, A: blocks 0, 1 in the low half, 2, 3 in the high one.
VEXA_YUV_AVX2 __m256i blockSums(__m256i top, __m256i bottom) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_add_epi16(_mm256_unpacklo_epi8(top, zero), _mm256_unpacklo_epi8(bottom, zero));
    const __m256i high =
        _mm256_add_epi16(_mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero));
    return _mm256_add_epi16(_mm256_unpacklo_epi64(low, high), _mm256_unpackhi_epi64(low, high));
}

// One chroma component of eight blocks (sums of pixels 0...7, then 8...15)
// as 32-bit lanes, in order, with convertRowPair's arithmetic.
VEXA_YUV_AVX2 __m256i chromaEight(__m256i first, __m256i second, int32_t r, int32_t g, int32_t b) {
    const __m256i weights = _mm256_set1_epi64x(
        static_cast<int64_t>(uint64_t{static_cast<uint16_t>(b)} | uint64_t{static_cast<uint16_t>(g)} << 16 |
                             uint64_t{static_cast<uint16_t>(r)} << 32));
    // Blocks 0, 1, 4, 5 in the low half, 2, 3, 6, 7 in the high one.
    const __m256i sums =
        _mm256_hadd_epi32(_mm256_madd_epi16(first, weights), _mm256_madd_epi16(second, weights));
    const __m256i shifted =
        _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32((128 << 18) + (1 << 17))), 18);
    return _mm256_permutevar8x32_epi32(shifted, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

VEXA_YUV_AVX2 __m256i eightPixels(const uint8_t* row, int x) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + static_cast<size_t>(x) * 4));
}

// convertRowPair's arithmetic sixteen pixels at a time; returns where fewer
// than sixteen are left.
#undef VEXA_YUV_AVX2

__attribute__((target("avx2"))) int convertRowPairAvx2(const uint8_t* top, const uint8_t* bottom, int width,
                                                       uint8_t* yTop, uint8_t* yBottom, uint8_t* u,
                                                       uint8_t* v) {
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i t0 = eightPixels(top, x), t1 = eightPixels(top, x + 8), b0 = eightPixels(bottom, x),
                      b1 = eightPixels(bottom, x + 8);
        storeLuma(lumaEight(t0), lumaEight(t1), yTop + x);
        if (yBottom) storeLuma(lumaEight(b0), lumaEight(b1), yBottom + x);
        const __m256i first = blockSums(t0, b0), second = blockSums(t1, b1);
        const __m256i words = _mm256_packus_epi32(chromaEight(first, second, uR, uG, uB),
                                                  chromaEight(first, second, vR, vG, vB));
        // U 0...3, V 0...3 in the low half, U 4...7, V 4...7 in the high one.
        const __m128i bytes =
            _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        const __m128i ordered = _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), ordered);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_unpackhi_epi64(ordered, ordered));
    }
    return x;
}
#endif

// Two luma rows and the chroma row they share.
void convertRowPair(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* yTop, uint8_t* yBottom,
                    uint8_t* u, uint8_t* v) {
    int first = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) first = convertRowPairAvx2(top, bottom, width, yTop, yBottom, u, v);
#endif
    for (int x = first; x < width; ++x)
        yTop[x] = luma(top + x * 4);
    if (yBottom)
        for (int x = first; x < width; ++x)
            yBottom[x] = luma(bottom + x * 4);
    const int chromaWidth = (width + 1) / 2;
    for (int cx = first / 2; cx < chromaWidth; ++cx) {
        const int x0 = cx * 2 * 4;
        const int x1 = std::min(cx * 2 + 1, width - 1) * 4;
        const int32_t b = top[x0] + top[x1] + bottom[x0] + bottom[x1];
        const int32_t g = top[x0 + 1] + top[x1 + 1] + bottom[x0 + 1] + bottom[x1 + 1];
        const int32_t r = top[x0 + 2] + top[x1 + 2] + bottom[x0 + 2] + bottom[x1 + 2];
        // Sums of four pixels: shift by 18 = 16 fraction bits + divide by 4.
        u[cx] = static_cast<uint8_t>(((128 << 18) + uR * r + uG * g + uB * b + (1 << 17)) >> 18);
        v[cx] = static_cast<uint8_t>(((128 << 18) + vR * r + vG * g + vB * b + (1 << 17)) >> 18);
    }
}

} // namespace

void convertToYuv420BT709(ImageView source, const Yuv420Planes& target) {
    if (source.isEmpty()) return;
    const int chromaRows = (source.height + 1) / 2;
    forEachRowBand(chromaRows, static_cast<int64_t>(source.width) * 2, [&](int c0, int c1) {
        for (int cy = c0; cy < c1; ++cy) {
            const int y = cy * 2;
            const bool pair = y + 1 < source.height;
            convertRowPair(source.row(y), source.row(pair ? y + 1 : y), source.width,
                           target.y + y * target.yStride,
                           pair ? target.y + (y + 1) * target.yStride : nullptr,
                           target.u + cy * target.uStride, target.v + cy * target.vStride);
        }
    });
}

} // namespace vexa::image
