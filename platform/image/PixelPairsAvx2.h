#pragma once

// AVX2 helpers of the bilinear kernels that scale and turn a picture: each
// output pixel reads a pair of side-by-side BGRA pixels in the row of its
// position and the pair below. Only for functions built for AVX2 and chosen
// at run time.
#if defined(__x86_64__) && defined(__GNUC__)
#define VEXA_PIXEL_PAIRS_AVX2 1

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace vexa::image::avx2 {

#define VEXA_AVX2_HELPER __attribute__((target("avx2"), always_inline)) inline

// Whether positions from `first` to `last` along one axis (1/65536 pixel)
// read only pixels inside `size`: each one's pixel and the one after it.
inline bool inside(int64_t first, int64_t last, int size) {
    return (first < last ? first : last) >= 0 && ((first < last ? last : first) >> 16) < size - 1;
}

// Eight positions in a line (1/65536 pixel) and the four pixels around each,
// in lane order.
struct Group {
    __m256i x, y;
    __m256i topLeft, topRight, bottomLeft, bottomRight;
};

// The pixels at eight byte offsets `at` from `data` (first) and the pixels
// beside them (second), in order. Plain loads: gathers are slow on many
// processors.
VEXA_AVX2_HELPER void pixelPairs(const uint8_t* data, const int32_t* at, __m256i& first, __m256i& second) {
    const auto pair = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + at[k])); };
    const __m256 low = _mm256_castsi256_ps(
        _mm256_setr_m128i(_mm_unpacklo_epi64(pair(0), pair(1)), _mm_unpacklo_epi64(pair(4), pair(5))));
    const __m256 high = _mm256_castsi256_ps(
        _mm256_setr_m128i(_mm_unpacklo_epi64(pair(2), pair(3)), _mm_unpacklo_epi64(pair(6), pair(7))));
    first = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    second = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The pixels at `columns` of the eight (0...7) or, when `wide`, sixteen
// (0...15) side by side from `at`.
VEXA_AVX2_HELPER __m256i pickPixels(const uint8_t* at, __m256i columns, bool wide) {
    const auto* pixels = reinterpret_cast<const __m256i_u*>(at);
    const __m256i low = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(pixels), columns);
    if (!wide) return low;
    return _mm256_blendv_epi8(low, _mm256_permutevar8x32_epi32(_mm256_loadu_si256(pixels + 1), columns),
                              _mm256_cmpgt_epi32(columns, _mm256_set1_epi32(7)));
}

// pickPixels from `at` (first) and the pixels beside those (second).
VEXA_AVX2_HELPER void pickNeighbours(const uint8_t* at, __m256i columns, bool wide, __m256i& first,
                                     __m256i& second) {
    first = pickPixels(at, columns, wide);
    second = pickPixels(at + 4, columns, wide);
}

// The eight positions from (x, y) on, moving by (stepX, stepY), and their
// corners in a picture of width × height pixels, `stride` bytes a row, whose
// offsets fit 32 bits (usable). False when a position reads outside it.
// A picture turned a little, or scaled little, reads each row's pixels side
// by side within eight or sixteen, in two rows or (past a step down or up)
// three: there a few loads a row and permutes stand for eight single loads.
// Positions spread wider read pair by pair.
VEXA_AVX2_HELPER bool eightCorners(const uint8_t* data, std::ptrdiff_t stride, int width, int height,
                                   int64_t x, int64_t y, int32_t stepX, int32_t stepY, Group& out) {
    const int64_t lastX = x + 7 * int64_t{stepX}, lastY = y + 7 * int64_t{stepY};
    if (!inside(x, lastX, width) || !inside(y, lastY, height)) return false;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    out.x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(x)),
                             _mm256_mullo_epi32(lanes, _mm256_set1_epi32(stepX)));
    out.y = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(y)),
                             _mm256_mullo_epi32(lanes, _mm256_set1_epi32(stepY)));
    const int64_t left = (x < lastX ? x : lastX) >> 16, right = (x < lastX ? lastX : x) >> 16;
    const int64_t top = (y < lastY ? y : lastY) >> 16, bottom = (y < lastY ? lastY : y) >> 16;
    // Pixels base…base + reach are loaded: all inside the row.
    const bool wide = right - left > 7;
    const int64_t reach = wide ? 16 : 8;
    const int64_t base = left < width - 1 - reach ? left : width - 1 - reach;
    if (base >= 0 && right - base < reach && bottom - top <= 1) {
        const __m256i columns =
            _mm256_sub_epi32(_mm256_srai_epi32(out.x, 16), _mm256_set1_epi32(static_cast<int32_t>(base)));
        const uint8_t* row = data + top * stride + base * 4;
        // The next target row reads about a row lower: fetched ahead, as
        // rows read in steps along a slant are not foreseen by the processor.
        _mm_prefetch(reinterpret_cast<const char*>(row + 2 * stride), _MM_HINT_T0);
        pickNeighbours(row, columns, wide, out.topLeft, out.topRight);
        pickNeighbours(row + stride, columns, wide, out.bottomLeft, out.bottomRight);
        if (bottom == top) return true;
        // Lanes past the step read one row lower.
        __m256i belowLeft, belowRight;
        pickNeighbours(row + 2 * stride, columns, wide, belowLeft, belowRight);
        const __m256i lower =
            _mm256_cmpgt_epi32(_mm256_srai_epi32(out.y, 16), _mm256_set1_epi32(static_cast<int32_t>(top)));
        out.topLeft = _mm256_blendv_epi8(out.topLeft, out.bottomLeft, lower);
        out.topRight = _mm256_blendv_epi8(out.topRight, out.bottomRight, lower);
        out.bottomLeft = _mm256_blendv_epi8(out.bottomLeft, belowLeft, lower);
        out.bottomRight = _mm256_blendv_epi8(out.bottomRight, belowRight, lower);
        return true;
    }
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(out.y, 16),
                                                           _mm256_set1_epi32(static_cast<int32_t>(stride))),
                                        _mm256_slli_epi32(_mm256_srai_epi32(out.x, 16), 2)));
    pixelPairs(data, at, out.topLeft, out.topRight);
    pixelPairs(data + stride, at, out.bottomLeft, out.bottomRight);
    return true;
}

// The 1/256 fractions of eight positions (0...255).
VEXA_AVX2_HELPER __m256i fractions(__m256i positions) {
    return _mm256_and_si256(_mm256_srli_epi32(positions, 8), _mm256_set1_epi32(0xff));
}

// The channels of eight BGRA pixels as words: pixels 0, 1, 4 and 5 (low) or
// 2, 3, 6 and 7 (high), the order in which packus puts them back.
VEXA_AVX2_HELPER __m256i lowWords(__m256i pixels) {
    return _mm256_unpacklo_epi8(pixels, _mm256_setzero_si256());
}
VEXA_AVX2_HELPER __m256i highWords(__m256i pixels) {
    return _mm256_unpackhi_epi8(pixels, _mm256_setzero_si256());
}

// Eight lanes' values (each below 2^16) over the four channel words of
// their pixel, as lowWords or highWords holds them.
VEXA_AVX2_HELPER __m256i lowSpread(__m256i values) {
    const __m256i twice = _mm256_or_si256(values, _mm256_slli_epi32(values, 16));
    return _mm256_unpacklo_epi32(twice, twice);
}
VEXA_AVX2_HELPER __m256i highSpread(__m256i values) {
    const __m256i twice = _mm256_or_si256(values, _mm256_slli_epi32(values, 16));
    return _mm256_unpackhi_epi32(twice, twice);
}

// Words a and b mixed by word weights t (0...256) as blendPixels mixes them:
// (a × (256 − t) + b × t + 128) >> 8, whose sum stays below 2^16.
VEXA_AVX2_HELPER __m256i mixWords(__m256i a, __m256i b, __m256i t) {
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(_mm256_set1_epi16(256), t)),
                                         _mm256_mullo_epi16(b, t));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

#undef VEXA_AVX2_HELPER

// Whether the kernels may read a picture of `width` × `height` pixels,
// `stride` bytes a row: the processor has AVX2, every byte offset fits 32
// bits and so does every position inside a row (1/65536 pixel).
inline bool usable(std::ptrdiff_t stride, int width, int height) {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported && stride > 0 && static_cast<int64_t>(stride) * height < (int64_t{1} << 31) &&
           width < (1 << 15);
}

} // namespace vexa::image::avx2

#else
#define VEXA_PIXEL_PAIRS_AVX2 0
#endif
