#pragma once

// AVX2 helpers of the bilinear kernels that turn a picture: four output pixels
// at a time, each reading a pair of side-by-side BGRA pixels in the row of its
// position and the pair below. Only for functions built for AVX2 and chosen
// at run time.
#if defined(__x86_64__) && defined(__GNUC__)
#define VEXA_PIXEL_PAIRS_AVX2 1

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace vexa::image::avx2 {

#define VEXA_AVX2_HELPER __attribute__((target("avx2"), always_inline)) inline

// Where four positions (1/65536 pixel, inside the picture) read: the byte
// offsets of their top-left pixels from the picture's start, for `stride`
// bytes a row, into `offsets`.
VEXA_AVX2_HELPER void pairOffsets(__m128i x, __m128i y, int32_t stride, int32_t* offsets) {
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets),
                    _mm_add_epi32(_mm_mullo_epi32(_mm_srai_epi32(y, 16), _mm_set1_epi32(stride)),
                                  _mm_slli_epi32(_mm_srai_epi32(x, 16), 2)));
}

// The 1/256 fractions of four positions (0...255).
VEXA_AVX2_HELPER __m128i fractions(__m128i positions) {
    return _mm_and_si128(_mm_srli_epi32(positions, 8), _mm_set1_epi32(0xff));
}

// Four pixel pairs, at `offsets` + `below` from `data`, with the channels of
// each pair side by side: b0 b1 g0 g1 r0 r1 a0 a1. Pairs 0 and 1 are in the
// low lane, 2 and 3 in the high.
VEXA_AVX2_HELPER __m256i loadPairs(const uint8_t* data, const int32_t* offsets, std::ptrdiff_t below) {
    const uint8_t* at = data + below;
    const __m128i first =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + offsets[0])),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + offsets[1])));
    const __m128i second =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + offsets[2])),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + offsets[3])));
    const __m256i sideBySide = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1,
                                                5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    return _mm256_shuffle_epi8(_mm256_setr_m128i(first, second), sideBySide);
}

// Pairs 0 and 2 of `pairs` (even) or 1 and 3 (odd) in 16-bit words.
VEXA_AVX2_HELPER __m256i evenPairs(__m256i pairs) {
    return _mm256_unpacklo_epi8(pairs, _mm256_setzero_si256());
}
VEXA_AVX2_HELPER __m256i oddPairs(__m256i pairs) {
    return _mm256_unpackhi_epi8(pairs, _mm256_setzero_si256());
}

// For each pixel of the even or odd pairs, its 32-bit word of `weights` (two
// 16-bit weights, for the first and second of a pair) across its channels.
VEXA_AVX2_HELPER __m256i evenWeights(__m128i weights) {
    return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(weights),
                                       _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2));
}
VEXA_AVX2_HELPER __m256i oddWeights(__m128i weights) {
    return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(weights),
                                       _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3));
}

// 16-bit pairs mixed by `weights`, each word (256 − t) and t, rounded as
// blendPixels rounds: one 32-bit word a channel.
VEXA_AVX2_HELPER __m256i mixPairs(__m256i pairs, __m256i weights) {
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), _mm256_set1_epi32(128)), 8);
}

// Channel words of pixels 0 and 2 (even) and 1 and 3 (odd), each at most
// 255, as four BGRA pixels in order.
VEXA_AVX2_HELPER __m128i packPixels(__m256i even, __m256i odd) {
    const __m256i words = _mm256_packs_epi32(even, odd);
    return _mm256_castsi256_si128(
        _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), _MM_SHUFFLE(3, 1, 2, 0)));
}

#undef VEXA_AVX2_HELPER

// Whether the kernels may read a picture of `stride` bytes a row and
// `height` rows: the processor has AVX2 and every offset fits 32 bits.
inline bool usable(std::ptrdiff_t stride, int height) {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported && stride > 0 && static_cast<int64_t>(stride) * height < (int64_t{1} << 31);
}

} // namespace vexa::image::avx2

#else
#define VEXA_PIXEL_PAIRS_AVX2 0
#endif
