#pragma once

// AVX-512 forms of the AVX2 helpers that turn a picture: sixteen output
// pixels a group, each reading a pair of side-by-side BGRA pixels in the row
// of its position and the pair below. Only for functions built for AVX-512
// (foundation and byte and word instructions) and chosen at run time.
#include "platform/image/PixelPairsAvx2.h"

#include <cstdlib>

#if VEXA_PIXEL_PAIRS_AVX2
#define VEXA_PIXEL_PAIRS_AVX512 1

// GCC 12's AVX-512 intrinsics pass an unset "undefined" vector to the masked
// forms they are built on, and it warns of that vector (its bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vexa::image::avx512 {

#define VEXA_AVX512_HELPER __attribute__((target("avx512f,avx512bw"), always_inline)) inline

// Sixteen positions in a line (1/65536 pixel) and the four pixels around
// each, in lane order.
struct Group {
    __m512i x, y;
    __m512i topLeft, topRight, bottomLeft, bottomRight;
};

// avx2::Line for groups of sixteen.
struct Line {
    const uint8_t* data;
    std::ptrdiff_t stride;
    int64_t lastColumn, lastRow;
    int64_t nearX, farX, nearY, farY;
    // From one group to the next (16 steps).
    int64_t groupX, groupY;
    // Every group inside the picture reads within 16 pixels of two rows.
    bool narrow;
    __m512i laneX, laneY;
};

VEXA_AVX512_HELPER Line lineThrough(const uint8_t* data, std::ptrdiff_t stride, int width, int height,
                                    int32_t stepX, int32_t stepY) {
    const int64_t spanX = 15 * int64_t{stepX}, spanY = 15 * int64_t{stepY};
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return {data,
            stride,
            width - 1,
            height - 1,
            spanX < 0 ? spanX : 0,
            spanX < 0 ? 0 : spanX,
            spanY < 0 ? spanY : 0,
            spanY < 0 ? 0 : spanY,
            16 * int64_t{stepX},
            16 * int64_t{stepY},
            std::abs(spanX) <= 15 * 65536 && std::abs(spanY) < 65536 && width > 16,
            _mm512_mullo_epi32(lanes, _mm512_set1_epi32(stepX)),
            _mm512_mullo_epi32(lanes, _mm512_set1_epi32(stepY))};
}

// The pixels at `columns` of the sixteen (0...15) or, when `wide`, 32
// (0...31) side by side from `at`: one permute either way.
VEXA_AVX512_HELPER __m512i pickPixels(const uint8_t* at, __m512i columns, bool wide) {
    const __m512i low = _mm512_loadu_si512(at);
    if (!wide) return _mm512_permutexvar_epi32(columns, low);
    return _mm512_permutex2var_epi32(low, columns, _mm512_loadu_si512(at + 64));
}

// The corners of the group whose positions `out` holds, read from the
// pixels from column `base` on (16 or, when `wide`, 32 of them) in rows from
// `top` on: two rows, or three when `stepped` down or up within the group.
VEXA_AVX512_HELPER void pickCorners(const Line& line, int64_t base, int64_t top, bool wide, bool stepped,
                                    Group& out) {
    const __m512i columns =
        _mm512_sub_epi32(_mm512_srai_epi32(out.x, 16), _mm512_set1_epi32(static_cast<int32_t>(base)));
    const uint8_t* row = line.data + top * line.stride + base * 4;
    const std::ptrdiff_t stride = line.stride;
    // Target rows a few below read rows about as far lower: their lines
    // (a group spans two or three) are fetched that far ahead, as the
    // processor does not foresee rows read along a slant, and fetching for
    // the next target row only came too late.
    for (int line64 = 0; line64 <= (wide ? 2 : 1); ++line64)
        _mm_prefetch(reinterpret_cast<const char*>(row + 4 * stride + 64 * line64), _MM_HINT_T0);
    out.topLeft = pickPixels(row, columns, wide);
    out.topRight = pickPixels(row + 4, columns, wide);
    out.bottomLeft = pickPixels(row + stride, columns, wide);
    out.bottomRight = pickPixels(row + stride + 4, columns, wide);
    if (!stepped) return;
    // Lanes past the step read one row lower.
    const __mmask16 lower =
        _mm512_cmpgt_epi32_mask(_mm512_srai_epi32(out.y, 16), _mm512_set1_epi32(static_cast<int32_t>(top)));
    out.topLeft = _mm512_mask_blend_epi32(lower, out.topLeft, out.bottomLeft);
    out.topRight = _mm512_mask_blend_epi32(lower, out.topRight, out.bottomRight);
    out.bottomLeft =
        _mm512_mask_blend_epi32(lower, out.bottomLeft, pickPixels(row + 2 * stride, columns, wide));
    out.bottomRight =
        _mm512_mask_blend_epi32(lower, out.bottomRight, pickPixels(row + 2 * stride + 4, columns, wide));
}

// The sixteen positions along `line` from (x, y) on and their corners, when
// they read side by side within 16 or 32 pixels of two rows, or three past a
// step down or up; false otherwise (outside the picture, or spread wider),
// where the AVX2 loops go on.
VEXA_AVX512_HELPER bool sixteenCorners(const Line& line, int64_t x, int64_t y, Group& out) {
    const int64_t left = (x + line.nearX) >> 16, right = (x + line.farX) >> 16;
    const int64_t top = (y + line.nearY) >> 16, bottom = (y + line.farY) >> 16;
    if (left < 0 || right >= line.lastColumn || top < 0 || bottom >= line.lastRow || bottom - top > 1)
        return false;
    const bool wide = right - left > 15;
    const int64_t reach = wide ? 32 : 16;
    const int64_t base = left < line.lastColumn - reach ? left : line.lastColumn - reach;
    if (base < 0 || right - base >= reach) return false;
    out.x = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(x)), line.laneX);
    out.y = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(y)), line.laneY);
    pickCorners(line, base, top, wide, bottom != top, out);
    return true;
}

// How many of `groups` groups from (x, y) on read inside the picture, one
// after another; on a narrow line these are the ones sixteenCorners takes.
// The groups inside form one run, as positions move in a straight line.
VEXA_AVX512_HELPER int64_t insideRun(const Line& line, int64_t x, int64_t y, int64_t groups) {
    const auto inside = [&](int64_t k) {
        const int64_t gx = x + k * line.groupX, gy = y + k * line.groupY;
        return ((gx + line.nearX) >> 16) >= 0 && ((gx + line.farX) >> 16) < line.lastColumn &&
               ((gy + line.nearY) >> 16) >= 0 && ((gy + line.farY) >> 16) < line.lastRow;
    };
    if (groups <= 0 || !inside(0)) return 0;
    if (inside(groups - 1)) return groups;
    int64_t in = 0, out = groups - 1;
    while (out - in > 1) {
        const int64_t middle = (in + out) / 2;
        (inside(middle) ? in : out) = middle;
    }
    return out;
}

// Hands `mix` the corners of each group from (x, y) on, up to `groups`,
// and its index, while sixteenCorners takes them; returns how many. On a
// narrow line the run inside is worked out once a call rather than checked a
// group, and the positions move on by one addition.
template <class Mix>
VEXA_AVX512_HELPER int64_t forGroupsInside(const Line& line, int64_t x, int64_t y, int64_t groups,
                                           Mix&& mix) {
    const int64_t run = line.narrow ? insideRun(line, x, y, groups) : 0;
    Group g;
    g.x = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(x)), line.laneX);
    g.y = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(y)), line.laneY);
    const __m512i stepX = _mm512_set1_epi32(static_cast<int32_t>(line.groupX)),
                  stepY = _mm512_set1_epi32(static_cast<int32_t>(line.groupY));
    const int64_t lastBase = line.lastColumn - 16;
    // The corners of the group at (x, y), whose positions `at` holds; (x, y)
    // moves on to the next group.
    const auto pick = [&](Group & at) __attribute__((target("avx512f,avx512bw"), always_inline)) {
        const int64_t left = (x + line.nearX) >> 16;
        const int64_t top = (y + line.nearY) >> 16, bottom = (y + line.farY) >> 16;
        pickCorners(line, left < lastBase ? left : lastBase, top, false, bottom != top, at);
        x += line.groupX;
        y += line.groupY;
    };
    const auto pickAfter = [&](const Group& before, Group& at)
        __attribute__((target("avx512f,avx512bw"), always_inline)) {
        at.x = _mm512_add_epi32(before.x, stepX);
        at.y = _mm512_add_epi32(before.y, stepY);
        pick(at);
    };
    // Each group's corners are read before the group before it is mixed, so
    // their loads are under way while that arithmetic runs; two groups take
    // turns, so neither is copied.
    int64_t k = 0;
    if (run > 0) {
        Group other;
        pick(g);
        for (; k + 2 < run; k += 2) {
            pickAfter(g, other);
            mix(g, k);
            pickAfter(other, g);
            mix(other, k + 1);
        }
        if (k + 1 < run) {
            pickAfter(g, other);
            mix(g, k++);
            g = other;
        }
        mix(g, k++);
    }
    for (; k < groups && sixteenCorners(line, x, y, g); ++k, x += line.groupX, y += line.groupY)
        mix(g, k);
    return k;
}

#undef VEXA_AVX512_HELPER

} // namespace vexa::image::avx512

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else
#define VEXA_PIXEL_PAIRS_AVX512 0
#endif
