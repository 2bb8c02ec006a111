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

// A picture of width × height pixels, `stride` bytes a row, whose offsets
// fit 32 bits (usable), and a step (1/65536 pixel) along a line through it:
// what eightCorners needs from group to group, worked out once.
struct Line {
    const uint8_t* data;
    std::ptrdiff_t stride;
    int64_t lastColumn, lastRow;
    // The lowest and highest of a group's offsets 0, step … 7 × step.
    int64_t nearX, farX, nearY, farY;
    // Lane k's offset k × step.
    __m256i laneX, laneY;
};

VEXA_AVX2_HELPER Line lineThrough(const uint8_t* data, std::ptrdiff_t stride, int width, int height,
                                  int32_t stepX, int32_t stepY) {
    const int64_t spanX = 7 * int64_t{stepX}, spanY = 7 * int64_t{stepY};
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return {data,
            stride,
            width - 1,
            height - 1,
            spanX < 0 ? spanX : 0,
            spanX < 0 ? 0 : spanX,
            spanY < 0 ? spanY : 0,
            spanY < 0 ? 0 : spanY,
            _mm256_mullo_epi32(lanes, _mm256_set1_epi32(stepX)),
            _mm256_mullo_epi32(lanes, _mm256_set1_epi32(stepY))};
}

// The eight positions along `line` from (x, y) on and their corners. False
// when a position reads outside the picture: its pixel or the one after it.
// A picture turned a little, or scaled little, reads each row's pixels side
// by side within eight or sixteen, in two rows or (past a step down or up)
// three: there a few loads a row and permutes stand for eight single loads.
// Positions spread wider read pair by pair.
VEXA_AVX2_HELPER bool eightCorners(const Line& line, int64_t x, int64_t y, Group& out) {
    const int64_t left = (x + line.nearX) >> 16, right = (x + line.farX) >> 16;
    const int64_t top = (y + line.nearY) >> 16, bottom = (y + line.farY) >> 16;
    if (left < 0 || right >= line.lastColumn || top < 0 || bottom >= line.lastRow) return false;
    out.x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(x)), line.laneX);
    out.y = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(y)), line.laneY);
    const uint8_t* data = line.data;
    const std::ptrdiff_t stride = line.stride;
    const bool wide = right - left > 7;
    const int64_t reach = wide ? 16 : 8;
    const int64_t base = left < line.lastColumn - reach ? left : line.lastColumn - reach;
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
