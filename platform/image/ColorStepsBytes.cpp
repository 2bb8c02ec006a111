#include "platform/image/ColorSteps.h"
#include "platform/image/Straightening.h"
#include "platform/image/VectorChoice.h"
#include "platform/image/VectorClones.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The steps' rows in and out: 8-bit premultiplied pixels into straight float
// colour (through the linear-light tables where a stage asks for them) and back.
namespace vexa::image {

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

#define VEXA_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// Eight straight values held to 1, premultiplied by `alpha` and rounded, as
// encode does; those below 0 (and NaN, which min keeps) come out negative
// and are packed to 0.
VEXA_AVX2_INLINE __m256i premultiplied(const float* values, __m256 alpha) {
    const __m256 v = _mm256_min_ps(_mm256_set1_ps(1), _mm256_loadu_ps(values));
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, alpha), _mm256_set1_ps(0.5f)));
}

// Table entries 0...31 (0...15 when `sixteen`) at eight bytes (the others'
// lanes hold any of them): picked from registers, as gathers are slow.
VEXA_AVX2_INLINE __m256 firstEntries(const float* table, __m256i bytes, bool sixteen = false) {
    const __m256 eights = _mm256_castsi256_ps(_mm256_slli_epi32(bytes, 28));
    __m256 picked[4];
    for (int k = 0; k < (sixteen ? 2 : 4); ++k)
        picked[k] = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table + 8 * k), bytes);
    const __m256 low = _mm256_blendv_ps(picked[0], picked[1], eights);
    if (sixteen) return low;
    return _mm256_blendv_ps(low, _mm256_blendv_ps(picked[2], picked[3], eights),
                            _mm256_castsi256_ps(_mm256_slli_epi32(bytes, 27)));
}

// Channel c's bytes of eight BGRA pixels, each alone in its lane.
VEXA_AVX2_INLINE __m256i channelBytes(__m256i pixels, int c) {
    if (c == 0) return _mm256_and_si256(pixels, _mm256_set1_epi32(0xff));
    const char at = static_cast<char>(c), none = -1;
    const __m256i pick = _mm256_setr_epi8(at, none, none, none, at + 4, none, none, none, at + 8, none, none,
                                          none, at + 12, none, none, none, at, none, none, none, at + 4, none,
                                          none, none, at + 8, none, none, none, at + 12, none, none, none);
    return _mm256_shuffle_epi8(pixels, pick);
}

// A channel's byte table and line, its constants as vectors made once a row
// rather than fetched and broadcast again for every group.
struct TableChannel {
    const float* table;
    int fromByte;
    __m256 perByte, offset;
    __m256i from;
};

VEXA_AVX2_INLINE TableChannel tableChannel(const std::array<float, 256>& table, const LinearLightLine& line) {
    return {table.data(), line.fromByte, _mm256_set1_ps(line.perByte), _mm256_set1_ps(line.offset),
            _mm256_set1_epi32(line.fromByte)};
}

// Eight bytes of one channel on its line.
VEXA_AVX2_INLINE __m256 onLine(__m256i bytes, const TableChannel& channel) {
    return _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(bytes), channel.perByte), channel.offset);
}

// Eight opaque pixels' bytes of one channel through its byte table: the line
// the table holds from `fromByte` up, the table's first entries below.
VEXA_AVX2_INLINE __m256 throughTable(__m256i bytes, const TableChannel& channel) {
    const __m256 line = onLine(bytes, channel);
    const __m256i below = _mm256_cmpgt_epi32(channel.from, bytes);
    // Where the line starts at a gain of 1 or more (byte 11), the first 16
    // entries are two registers: cheaper to read always than to branch on.
    if (channel.fromByte <= 16)
        return _mm256_blendv_ps(line, firstEntries(channel.table, bytes, true), _mm256_castsi256_ps(below));
    if (_mm256_movemask_epi8(below) == 0) return line;
    const __m256 entries = channel.fromByte <= 32 ? firstEntries(channel.table, bytes)
                                                  : _mm256_i32gather_ps(channel.table, bytes, 4);
    return _mm256_blendv_ps(line, entries, _mm256_castsi256_ps(below));
}

#undef VEXA_AVX2_INLINE

// Opaque pixels from x on, eight at a time, through `tables` (one a channel,
// red first) when decoding does more than scale (`folded`). Stops at a
// group with a pixel that is not opaque, or fewer than eight left, and
// returns where.
template <bool folded>
__attribute__((target("avx2"))) int decodeOpaqueAvx2(const uint8_t* p, int x, int width, RowPixels& row,
                                                     const std::array<std::array<float, 256>, 3>& tables,
                                                     const std::array<LinearLightLine, 3>& lines) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256 full = _mm256_set1_ps(255), scale = _mm256_set1_ps(perByte);
    // Held apart from the rows written, so the stores make nothing be read again.
    float* __restrict red = row.r.get();
    float* __restrict green = row.g.get();
    float* __restrict blue = row.b.get();
    float* __restrict alpha = row.a.get();
    const TableChannel r = tableChannel(tables[0], lines[0]), g = tableChannel(tables[1], lines[1]),
                       b = tableChannel(tables[2], lines[2]);
    // Each channel's first byte on its line, in its place in a pixel: a group
    // with no byte below them is on the lines alone, the common case away
    // from black. A line that starts past byte 255 leaves every group to the tables.
    const bool lineReached = std::max({r.fromByte, g.fromByte, b.fromByte}) <= 255;
    const __m256i starts = _mm256_set1_epi32(b.fromByte | g.fromByte << 8 | r.fromByte << 16);
    for (; x + 8 <= width; x += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x * 4));
        if (!_mm256_testc_si256(pixels, opaque)) break;
        const __m256i blueBytes = channelBytes(pixels, 0), greenBytes = channelBytes(pixels, 1),
                      redBytes = channelBytes(pixels, 2);
        const __m256i shortOfLine = _mm256_subs_epu8(starts, pixels);
        if constexpr (!folded) {
            // As the plain table's values are made.
            _mm256_storeu_ps(blue + x, _mm256_mul_ps(_mm256_cvtepi32_ps(blueBytes), scale));
            _mm256_storeu_ps(green + x, _mm256_mul_ps(_mm256_cvtepi32_ps(greenBytes), scale));
            _mm256_storeu_ps(red + x, _mm256_mul_ps(_mm256_cvtepi32_ps(redBytes), scale));
        } else if (lineReached && _mm256_testz_si256(shortOfLine, shortOfLine)) {
            _mm256_storeu_ps(blue + x, onLine(blueBytes, b));
            _mm256_storeu_ps(green + x, onLine(greenBytes, g));
            _mm256_storeu_ps(red + x, onLine(redBytes, r));
        } else {
            _mm256_storeu_ps(blue + x, throughTable(blueBytes, b));
            _mm256_storeu_ps(green + x, throughTable(greenBytes, g));
            _mm256_storeu_ps(red + x, throughTable(redBytes, r));
        }
        _mm256_storeu_ps(alpha + x, full);
    }
    return x;
}

// encode's arithmetic eight pixels at a time from x; returns where fewer than eight are left.
__attribute__((target("avx2"))) int encodeAvx2(const RowPixels& row, uint8_t* p, int x, int width) {
    // Packed with unsigned saturation to bytes b0-3 g0-3 r0-3 a0-3 in each
    // half, then each half's pixels put together.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8,
                                                12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    // Held apart from the bytes written, so the stores make nothing be read again.
    const float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get(), *alpha = row.a.get();
    for (; x + 8 <= width; x += 8) {
        const __m256 a = _mm256_loadu_ps(alpha + x);
        const __m256i blueGreen =
            _mm256_packus_epi32(premultiplied(blue + x, a), premultiplied(green + x, a));
        const __m256i redAlpha = _mm256_packus_epi32(premultiplied(red + x, a), _mm256_cvttps_epi32(a));
        const __m256i pixels = _mm256_shuffle_epi8(_mm256_packus_epi16(blueGreen, redAlpha), interleave);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x * 4), pixels);
    }
    return x;
}

// GCC 12's AVX-512 intrinsics pass an unset "undefined" vector to the masked
// forms they are built on, and it warns of that vector (its bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define VEXA_AVX512_INLINE __attribute__((target("avx512f,avx512bw"), always_inline)) inline

// premultiplied()'s arithmetic on sixteen values.
VEXA_AVX512_INLINE __m512i premultipliedSixteen(__m512 values, __m512 alpha) {
    const __m512 v = _mm512_min_ps(_mm512_set1_ps(1), values);
    return _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(v, alpha), _mm512_set1_ps(0.5f)));
}

// Sixteen pixels as encodeAvx2 writes them: each 128-bit lane packs and
// orders its own four pixels, so no lane crosses another.
VEXA_AVX512_INLINE __m512i encodedSixteen(__m512 red, __m512 green, __m512 blue, __m512 alpha) {
    static constexpr uint8_t order[64] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                          0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                          0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                          0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    const __m512i blueGreen =
        _mm512_packus_epi32(premultipliedSixteen(blue, alpha), premultipliedSixteen(green, alpha));
    const __m512i redAlpha =
        _mm512_packus_epi32(premultipliedSixteen(red, alpha), _mm512_cvttps_epi32(alpha));
    return _mm512_shuffle_epi8(_mm512_packus_epi16(blueGreen, redAlpha), _mm512_loadu_si512(order));
}

// encodeAvx2's arithmetic sixteen pixels at a time.
__attribute__((target("avx512f,avx512bw"))) int encodeAvx512(const RowPixels& row, uint8_t* p, int x,
                                                             int width) {
    const float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get(), *alpha = row.a.get();
    for (; x + 16 <= width; x += 16)
        _mm512_storeu_si512(p + x * 4, encodedSixteen(_mm512_loadu_ps(red + x), _mm512_loadu_ps(green + x),
                                                      _mm512_loadu_ps(blue + x), _mm512_loadu_ps(alpha + x)));
    return x;
}

// The luma's detail above `blurred`, times `amount`, added to each channel,
// as advance adds it.
VEXA_AVX512_INLINE void addDetail(__m512& red, __m512& green, __m512& blue, float amount, __m512 blurred) {
    const __m512 luma = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(lumaRed), red),
                                                    _mm512_mul_ps(_mm512_set1_ps(lumaGreen), green)),
                                      _mm512_mul_ps(_mm512_set1_ps(lumaBlue), blue));
    const __m512 detail = _mm512_mul_ps(_mm512_set1_ps(amount), _mm512_sub_ps(luma, blurred));
    red = _mm512_add_ps(red, detail);
    green = _mm512_add_ps(green, detail);
    blue = _mm512_add_ps(blue, detail);
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// readBetween's arithmetic on eight values. The table's two entries are read
// only for a group with a value below the straight part.
__attribute__((target("avx2"), always_inline)) inline __m256
betweenEight(const std::array<float, 256>& table, const LinearLightLine& line, __m256 v) {
    const __m256 out =
        _mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(line.slope)), _mm256_set1_ps(line.offset));
    const __m256 below = _mm256_cmp_ps(v, _mm256_set1_ps(line.straightFrom), _CMP_LT_OQ);
    if (_mm256_movemask_ps(below) == 0) return out;
    const __m256 at = _mm256_mul_ps(v, _mm256_set1_ps(255));
    // Held to the table, whatever the other lanes of the group hold.
    const __m256i i = _mm256_max_epi32(_mm256_min_epi32(_mm256_cvttps_epi32(at), _mm256_set1_epi32(254)),
                                       _mm256_setzero_si256());
    // Near black the entries are among the first 32 where the gain is 1 or
    // more, picked from registers rather than gathered.
    const bool first = line.fromByte <= 30, sixteen = line.fromByte <= 15;
    const __m256 low =
        first ? firstEntries(table.data(), i, sixteen) : _mm256_i32gather_ps(table.data(), i, 4);
    const __m256 high =
        first ? firstEntries(table.data() + 1, i, sixteen) : _mm256_i32gather_ps(table.data() + 1, i, 4);
    const __m256 share = _mm256_sub_ps(at, _mm256_cvtepi32_ps(i));
    return _mm256_blendv_ps(out, _mm256_add_ps(low, _mm256_mul_ps(_mm256_sub_ps(high, low), share)), below);
}

// readBetween's arithmetic on eight values at a time from x; returns where
// fewer than eight are left.
__attribute__((target("avx2"))) int readBetweenAvx2(const std::array<float, 256>& table,
                                                    const LinearLightLine& line, float* values, int x,
                                                    int width) {
    for (; x + 8 <= width; x += 8)
        _mm256_storeu_ps(values + x, betweenEight(table, line, _mm256_loadu_ps(values + x)));
    return x;
}

// decodeTurned's arithmetic after turning, eight pixels at a time from x,
// through the linear-light tables when `linear`: each channel is loaded and
// stored once. Returns where fewer than eight are left.
__attribute__((target("avx2"))) int straightAvx2(RowPixels& row, int x, int width, bool linear,
                                                 const std::array<std::array<float, 256>, 3>& tables,
                                                 const std::array<LinearLightLine, 3>& lines) {
    float* __restrict red = row.r.get();
    float* __restrict green = row.g.get();
    float* __restrict blue = row.b.get();
    float* __restrict alpha = row.a.get();
    const __m256 one = _mm256_set1_ps(1), half = _mm256_set1_ps(0.5f), full = _mm256_set1_ps(255);
    // What the division gives an opaque pixel, made once.
    const __m256 opaqueScale = _mm256_div_ps(one, full);
    for (; x + 8 <= width; x += 8) {
        const __m256 a = _mm256_loadu_ps(alpha + x);
        const __m256 scale = _mm256_movemask_ps(_mm256_cmp_ps(a, full, _CMP_EQ_OQ)) == 0xff
                                 ? opaqueScale
                                 : _mm256_and_ps(_mm256_div_ps(one, a), _mm256_cmp_ps(a, half, _CMP_GE_OQ));
        __m256 r = _mm256_min_ps(one, _mm256_mul_ps(_mm256_loadu_ps(red + x), scale));
        __m256 g = _mm256_min_ps(one, _mm256_mul_ps(_mm256_loadu_ps(green + x), scale));
        __m256 b = _mm256_min_ps(one, _mm256_mul_ps(_mm256_loadu_ps(blue + x), scale));
        if (linear) {
            r = betweenEight(tables[0], lines[0], r);
            g = betweenEight(tables[1], lines[1], g);
            b = betweenEight(tables[2], lines[2], b);
        }
        _mm256_storeu_ps(red + x, r);
        _mm256_storeu_ps(green + x, g);
        _mm256_storeu_ps(blue + x, b);
        _mm256_storeu_ps(alpha + x, _mm256_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    }
    return x;
}

#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Entries 0...15 (0...31 when `fromByte` is above 15) of a table held in
// `first` and `next`, at sixteen indices: one permute.
VEXA_AVX512_INLINE __m512 heldEntries(__m512 first, __m512 next, __m512i i, int fromByte) {
    return fromByte <= 15 ? _mm512_permutexvar_ps(i, first) : _mm512_permutex2var_ps(first, i, next);
}

// A table's entries at sixteen indices, all below `fromByte` where it
// matters: the first 16 or 32 entries, kept in registers, picked by one
// permute, others gathered.
struct TableEntriesSixteen {
    const float* table;
    int fromByte;
    __m512 first, next;
};

VEXA_AVX512_INLINE TableEntriesSixteen tableEntriesSixteen(const float* table, int fromByte) {
    return {table, fromByte, _mm512_loadu_ps(table), _mm512_loadu_ps(table + 16)};
}

VEXA_AVX512_INLINE __m512 tableEntries(const TableEntriesSixteen& entries, __m512i i) {
    if (entries.fromByte <= 30) return heldEntries(entries.first, entries.next, i, entries.fromByte);
    return _mm512_i32gather_ps(i, entries.table, 4);
}

// betweenEight's constants for sixteen values of one channel, set once a
// row: read from the caller's line and table, they were loaded again every
// group, as the row's stores might have changed them. Where the entries
// below the line are held, so is each one's rise to the next.
struct BetweenSixteen {
    __m512 straightFrom, slope, offset;
    TableEntriesSixteen entries;
    __m512 firstRises, nextRises;
};

VEXA_AVX512_INLINE BetweenSixteen betweenSixteenOf(const std::array<float, 256>& table,
                                                   const LinearLightLine& line) {
    const TableEntriesSixteen entries = tableEntriesSixteen(table.data(), line.fromByte);
    return {_mm512_set1_ps(line.straightFrom),
            _mm512_set1_ps(line.slope),
            _mm512_set1_ps(line.offset),
            entries,
            _mm512_sub_ps(_mm512_loadu_ps(table.data() + 1), entries.first),
            _mm512_sub_ps(_mm512_loadu_ps(table.data() + 17), entries.next)};
}

// betweenEight's arithmetic on sixteen values.
VEXA_AVX512_INLINE __m512 betweenSixteen(const BetweenSixteen& channel, __m512 v) {
    const __m512 out = _mm512_add_ps(_mm512_mul_ps(v, channel.slope), channel.offset);
    const __mmask16 below = _mm512_cmp_ps_mask(v, channel.straightFrom, _CMP_LT_OQ);
    if (below == 0) return out;
    const __m512 at = _mm512_mul_ps(v, _mm512_set1_ps(255));
    const int fromByte = channel.entries.fromByte;
    __m512i i;
    __m512 low, rise;
    if (fromByte <= 30) {
        // Below the line a value (0 or more) reads an entry under fromByte,
        // so its index needs no holding to the table.
        i = _mm512_cvttps_epi32(at);
        low = heldEntries(channel.entries.first, channel.entries.next, i, fromByte);
        rise = heldEntries(channel.firstRises, channel.nextRises, i, fromByte);
    } else {
        i = _mm512_max_epi32(_mm512_min_epi32(_mm512_cvttps_epi32(at), _mm512_set1_epi32(254)),
                             _mm512_setzero_si512());
        low = _mm512_i32gather_ps(i, channel.entries.table, 4);
        rise = _mm512_sub_ps(_mm512_i32gather_ps(i, channel.entries.table + 1, 4), low);
    }
    const __m512 share = _mm512_sub_ps(at, _mm512_cvtepi32_ps(i));
    return _mm512_mask_blend_ps(below, out, _mm512_add_ps(low, _mm512_mul_ps(rise, share)));
}

// straightAvx2's arithmetic sixteen pixels at a time from x; returns where
// fewer than sixteen are left.
__attribute__((target("avx512f,avx512bw"))) int
straightAvx512(RowPixels& row, int x, int width, bool linear,
               const std::array<std::array<float, 256>, 3>& tables,
               const std::array<LinearLightLine, 3>& lines) {
    float* __restrict red = row.r.get();
    float* __restrict green = row.g.get();
    float* __restrict blue = row.b.get();
    float* __restrict alpha = row.a.get();
    const __m512 one = _mm512_set1_ps(1), half = _mm512_set1_ps(0.5f), full = _mm512_set1_ps(255);
    const __m512 opaqueScale = _mm512_div_ps(one, full);
    const BetweenSixteen redLine = betweenSixteenOf(tables[0], lines[0]),
                         greenLine = betweenSixteenOf(tables[1], lines[1]),
                         blueLine = betweenSixteenOf(tables[2], lines[2]);
    for (; x + 16 <= width; x += 16) {
        const __m512 a = _mm512_loadu_ps(alpha + x);
        __m512 r = _mm512_loadu_ps(red + x), g = _mm512_loadu_ps(green + x), b = _mm512_loadu_ps(blue + x);
        if (_mm512_cmp_ps_mask(a, full, _CMP_EQ_OQ) == 0xffff) {
            // A turned channel is at most 255, and 255 times the scale rounds
            // to 1: opaque colour needs no holding to 1, and its alpha stays.
            r = _mm512_mul_ps(r, opaqueScale);
            g = _mm512_mul_ps(g, opaqueScale);
            b = _mm512_mul_ps(b, opaqueScale);
        } else {
            const __m512 scale = _mm512_maskz_div_ps(_mm512_cmp_ps_mask(a, half, _CMP_GE_OQ), one, a);
            r = _mm512_min_ps(one, _mm512_mul_ps(r, scale));
            g = _mm512_min_ps(one, _mm512_mul_ps(g, scale));
            b = _mm512_min_ps(one, _mm512_mul_ps(b, scale));
            _mm512_storeu_ps(alpha + x,
                             _mm512_roundscale_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        }
        if (linear) {
            r = betweenSixteen(redLine, r);
            g = betweenSixteen(greenLine, g);
            b = betweenSixteen(blueLine, b);
        }
        _mm512_storeu_ps(red + x, r);
        _mm512_storeu_ps(green + x, g);
        _mm512_storeu_ps(blue + x, b);
    }
    return x;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// tableChannel's constants for sixteen bytes at a time.
struct TableChannelSixteen {
    __m512 perByte, offset;
    __m512i from;
    TableEntriesSixteen entries;
};

VEXA_AVX512_INLINE TableChannelSixteen tableChannelSixteen(const std::array<float, 256>& table,
                                                           const LinearLightLine& line) {
    return {_mm512_set1_ps(line.perByte), _mm512_set1_ps(line.offset), _mm512_set1_epi32(line.fromByte),
            tableEntriesSixteen(table.data(), line.fromByte)};
}

// throughTable's arithmetic on sixteen bytes of one channel: the entries
// below the line are read for every group where a permute picks them.
VEXA_AVX512_INLINE __m512 throughTableSixteen(__m512i bytes, const TableChannelSixteen& channel) {
    const __m512 line =
        _mm512_add_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(bytes), channel.perByte), channel.offset);
    const __mmask16 below = _mm512_cmpgt_epi32_mask(channel.from, bytes);
    if (channel.entries.fromByte > 30 && below == 0) return line;
    return _mm512_mask_blend_ps(below, line, tableEntries(channel.entries, bytes));
}

// decodeOpaqueAvx2's arithmetic sixteen pixels at a time.
template <bool folded>
__attribute__((target("avx512f,avx512bw"))) int
decodeOpaqueAvx512(const uint8_t* p, int x, int width, RowPixels& row,
                   const std::array<std::array<float, 256>, 3>& tables,
                   const std::array<LinearLightLine, 3>& lines) {
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xff000000u)), low = _mm512_set1_epi32(0xff);
    const __m512 full = _mm512_set1_ps(255), scale = _mm512_set1_ps(perByte);
    float* __restrict red = row.r.get();
    float* __restrict green = row.g.get();
    float* __restrict blue = row.b.get();
    float* __restrict alpha = row.a.get();
    const TableChannelSixteen r = tableChannelSixteen(tables[0], lines[0]),
                              g = tableChannelSixteen(tables[1], lines[1]),
                              b = tableChannelSixteen(tables[2], lines[2]);
    for (; x + 16 <= width; x += 16) {
        const __m512i pixels = _mm512_loadu_si512(p + x * 4);
        if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(pixels, opaque), opaque) != 0xffff) break;
        const __m512i blueBytes = _mm512_and_si512(pixels, low),
                      greenBytes = _mm512_and_si512(_mm512_srli_epi32(pixels, 8), low),
                      redBytes = _mm512_and_si512(_mm512_srli_epi32(pixels, 16), low);
        if constexpr (!folded) {
            _mm512_storeu_ps(blue + x, _mm512_mul_ps(_mm512_cvtepi32_ps(blueBytes), scale));
            _mm512_storeu_ps(green + x, _mm512_mul_ps(_mm512_cvtepi32_ps(greenBytes), scale));
            _mm512_storeu_ps(red + x, _mm512_mul_ps(_mm512_cvtepi32_ps(redBytes), scale));
        } else {
            _mm512_storeu_ps(blue + x, throughTableSixteen(blueBytes, b));
            _mm512_storeu_ps(green + x, throughTableSixteen(greenBytes, g));
            _mm512_storeu_ps(red + x, throughTableSixteen(redBytes, r));
        }
        _mm512_storeu_ps(alpha + x, full);
    }
    return x;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace
#endif

namespace {
// Each of `width` values 0...1 through a channel's linear-light function.
void readBetween(const std::array<float, 256>& table, const LinearLightLine& line, float* values, int width) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) x = readBetweenAvx2(table, line, values, x, width);
#endif
    for (; x < width; ++x) {
        const float v = values[x];
        if (v >= line.straightFrom) {
            values[x] = v * line.slope + line.offset;
            continue;
        }
        const float at = v * 255;
        const int i = std::clamp(static_cast<int>(at), 0, 254);
        values[x] = table[i] + (table[i + 1] - table[i]) * (at - static_cast<float>(i));
    }
}
} // namespace

// `width` BGRA pixels at `p` into the row.
void ColorSteps::decode(const uint8_t* p, int width, RowPixels& row) const {
    float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get(), *alpha = row.a.get();
#if defined(__x86_64__) && defined(__GNUC__)
    const bool wide = avx2Loops(), widest = avx512Loops();
#endif
    for (int x = 0; x < width; ++x) {
#if defined(__x86_64__) && defined(__GNUC__)
        // Runs of opaque pixels sixteen or eight at a time; the others one by one below.
        if (wide && (x & 7) == 0) {
            if (widest)
                x = (linear_ ? decodeOpaqueAvx512<true> : decodeOpaqueAvx512<false>)(p, x, width, row,
                                                                                     decode_, linearLines_);
            x = (linear_ ? decodeOpaqueAvx2<true> : decodeOpaqueAvx2<false>)(p, x, width, row, decode_,
                                                                             linearLines_);
            if (x == width) break;
        }
#endif
        const uint8_t a = p[x * 4 + 3];
        alpha[x] = a;
        if (a == 255) {
            blue[x] = decode_[2][p[x * 4]];
            green[x] = decode_[1][p[x * 4 + 1]];
            red[x] = decode_[0][p[x * 4 + 2]];
            continue;
        }
        const float scale = a > 0 ? 1.0f / a : 0.0f;
        red[x] = inLinearLight(p[x * 4 + 2] * scale, 0);
        green[x] = inLinearLight(p[x * 4 + 1] * scale, 1);
        blue[x] = inLinearLight(p[x * 4] * scale, 2);
    }
}

void ColorSteps::decodeRow(ImageView picture, int y, RowPixels& row) const {
    if (turn_) {
        decodeTurned(picture, y, row);
        return;
    }
    decode(picture.row(y), w_, row);
}

// The turned row comes premultiplied in float; its colour is made straight
// with the unrounded alpha, which is then rounded as the picture keeps it. A
// pixel whose alpha rounds to 0 is clear, and black, as in any picture.
VEXA_VECTOR_CLONES void ColorSteps::decodeTurned(ImageView picture, int y, RowPixels& row) const {
    float* __restrict red = row.r.get();
    float* __restrict green = row.g.get();
    float* __restrict blue = row.b.get();
    float* __restrict alpha = row.a.get();
    straightenRow(picture, *turn_, y, red, green, blue, alpha);
    int first = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx512Loops()) first = straightAvx512(row, first, w_, linear_, decode_, linearLines_);
    if (avx2Loops()) first = straightAvx2(row, first, w_, linear_, decode_, linearLines_);
#endif
    for (int x = first; x < w_; ++x) {
        const float a = alpha[x];
        const float scale = a >= 0.5f ? 1 / a : 0.0f;
        red[x] = std::min(red[x] * scale, 1.0f);
        green[x] = std::min(green[x] * scale, 1.0f);
        blue[x] = std::min(blue[x] * scale, 1.0f);
        alpha[x] = std::nearbyint(a);
    }
    if (!linear_ || first == w_) return;
    // Over the sRGB curve's power part a gain in linear light is a straight
    // line, so the byte tables are read with linear interpolation between bytes.
    readBetween(decode_[0], linearLines_[0], red + first, w_ - first);
    readBetween(decode_[1], linearLines_[1], green + first, w_ - first);
    readBetween(decode_[2], linearLines_[2], blue + first, w_ - first);
}

bool ColorSteps::finishesInRegisters(size_t from) const {
    for (size_t i = from; i < steps_.size(); ++i) {
        const Step& step = steps_[i];
        const bool detail = (step.kind == StepKind::sharpen || step.kind == StepKind::unsharp) &&
                            blurs_[step.blur].local && !(linearRun_ && linearRun_->last >= i);
        if (!detail && !(step.kind == StepKind::vignette && vignetteQuarter_)) return false;
    }
    return true;
}

void ColorSteps::finish(int y, RowPixels& row, size_t from, const float* localBlurred, uint8_t* p) const {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx512Loops() && finishesInRegisters(from)) x = finishAvx512(y, row, from, localBlurred, p);
#endif
    advance(y, row, from, steps_.size(), localBlurred, nullptr, x);
    encode(row, p, x);
}

#if defined(__x86_64__) && defined(__GNUC__)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace {
// A kept vignette's factors for row y: the top left quarter's row, read
// mirrored past the middle column. Groups from `onesFrom` to `onesTo` (both
// on groups of sixteen) lie inside the inner radius, where every factor is 1.
struct MirroredFactors {
    const float* row;
    int quarterWidth, width;
    int onesFrom = 0, onesTo = 0;
};

// The factors of sixteen pixels from x on.
VEXA_AVX512_INLINE __m512 sixteenFactors(const MirroredFactors& f, int x) {
    if (x + 16 <= f.quarterWidth) return _mm512_loadu_ps(f.row + x);
    if (x >= f.quarterWidth)
        return _mm512_permutexvar_ps(_mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
                                     _mm512_loadu_ps(f.row + (f.width - 16 - x)));
    alignas(64) float straddling[16];
    for (int j = 0; j < 16; ++j)
        straddling[j] = f.row[x + j < f.quarterWidth ? x + j : f.width - 1 - x - j];
    return _mm512_load_ps(straddling);
}

// Sixteen pixels from x on through the detail step (`amount` its amount)
// and the kept vignette, each when asked for, then encoded.
template <bool detail, bool vignette>
VEXA_AVX512_INLINE void finishSixteen(const RowPixels& row, int x, const float* localBlurred, float amount,
                                      const MirroredFactors& factors, uint8_t* p) {
    __m512 r = _mm512_loadu_ps(row.r.get() + x), g = _mm512_loadu_ps(row.g.get() + x),
           b = _mm512_loadu_ps(row.b.get() + x);
    if constexpr (detail) addDetail(r, g, b, amount, _mm512_loadu_ps(localBlurred + x));
    if constexpr (vignette) {
        const __m512 k = sixteenFactors(factors, x);
        r = _mm512_mul_ps(r, k);
        g = _mm512_mul_ps(g, k);
        b = _mm512_mul_ps(b, k);
    }
    _mm512_storeu_si512(p + x * 4, encodedSixteen(r, g, b, _mm512_loadu_ps(row.a.get() + x)));
}

// finishAvx512's loop with or without the detail step and the kept
// vignette after it: the steps are settled once a row, so a group runs only
// their arithmetic. Groups where the vignette's factors are all 1 skip
// reading them, which leaves the same bytes.
template <bool detail, bool vignette>
__attribute__((target("avx512f,avx512bw"))) int finishSixteens(const RowPixels& row, int width,
                                                               const float* localBlurred, float amount,
                                                               MirroredFactors factors, uint8_t* p) {
    int x = 0;
    if constexpr (vignette) {
        for (; x < factors.onesFrom; x += 16)
            finishSixteen<detail, true>(row, x, localBlurred, amount, factors, p);
        for (; x < factors.onesTo; x += 16)
            finishSixteen<detail, false>(row, x, localBlurred, amount, factors, p);
    }
    for (; x + 16 <= width; x += 16)
        finishSixteen<detail, vignette>(row, x, localBlurred, amount, factors, p);
    return x;
}
} // namespace

// The detail step and a kept vignette, sixteen pixels at a time, each
// pixel's channels held in registers from reading to encoding.
int ColorSteps::finishAvx512(int y, RowPixels& row, size_t from, const float* localBlurred,
                             uint8_t* p) const {
    // Only the last blur is the band's, so at most one detail step (the
    // unsharp mask or sharpening) comes before the vignette, the last step.
    float amount = 0;
    bool detail = false, vignette = false;
    for (size_t i = from; i < steps_.size(); ++i) {
        if (steps_[i].kind == StepKind::vignette) {
            vignette = true;
            continue;
        }
        detail = true;
        amount = steps_[i].kind == StepKind::unsharp ? unsharpAmount_ : sharpenAmount_;
    }
    const int quarterWidth = (w_ + 1) / 2, quarterRow = std::min(y, h_ - 1 - y);
    MirroredFactors factors{vignette ? vignetteQuarter_ + static_cast<size_t>(quarterRow) * quarterWidth
                                     : nullptr,
                            quarterWidth, w_};
    if (vignette) {
        // Only the factors short of the inner radius are read, so only those
        // of the next row are fetched ahead.
        const int ones = vignetteOnes_[quarterRow], next = std::min(y + 1, h_ - 2 - y);
        factors.onesFrom = (ones + 15) / 16 * 16;
        factors.onesTo = (w_ - ones) / 16 * 16;
        if (factors.onesFrom >= factors.onesTo) factors.onesFrom = factors.onesTo = 0;
        if (next >= 0)
            fetchFloats(vignetteQuarter_ + static_cast<size_t>(next) * quarterWidth, vignetteOnes_[next]);
    }
    using Loop = int (*)(const RowPixels&, int, const float*, float, MirroredFactors, uint8_t*);
    static constexpr Loop loops[2][2] = {{finishSixteens<false, false>, finishSixteens<false, true>},
                                         {finishSixteens<true, false>, finishSixteens<true, true>}};
    return loops[detail][vignette](row, w_, localBlurred, amount, factors, p);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Premultiplied by the picture's own alpha, rounded.
void ColorSteps::encode(const RowPixels& row, uint8_t* p, int from) const {
    const float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get(), *alpha = row.a.get();
    int x = from;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx512Loops()) x = encodeAvx512(row, p, x, w_);
    if (avx2Loops()) x = encodeAvx2(row, p, x, w_);
#endif
#if defined(__SSE2__)
    // Four pixels at a time, alpha written back as it was read. Clamping with
    // max before min sends NaN to 0 as clampUnit does; conversion truncates.
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), half = _mm_set1_ps(0.5f);
    const auto channel = [&](const float* values, __m128 a) {
        const __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(values), zero), one);
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, a), half));
    };
    for (; x + 4 <= w_; x += 4) {
        const __m128 a = _mm_loadu_ps(alpha + x);
        const __m128i pixels = _mm_or_si128(
            _mm_or_si128(channel(blue + x, a), _mm_slli_epi32(channel(green + x, a), 8)),
            _mm_or_si128(_mm_slli_epi32(channel(red + x, a), 16), _mm_slli_epi32(_mm_cvttps_epi32(a), 24)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x * 4), pixels);
    }
#endif
    for (; x < w_; ++x) {
        const float a = alpha[x];
        p[x * 4] = static_cast<uint8_t>(clampUnit(blue[x]) * a + 0.5f);
        p[x * 4 + 1] = static_cast<uint8_t>(clampUnit(green[x]) * a + 0.5f);
        p[x * 4 + 2] = static_cast<uint8_t>(clampUnit(red[x]) * a + 0.5f);
        p[x * 4 + 3] = static_cast<uint8_t>(a);
    }
}

} // namespace vexa::image
