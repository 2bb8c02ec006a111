#include "platform/image/LumaGrids.h"

#include "platform/image/RowBands.h"
#include "platform/image/Straightening.h"
#include "platform/image/VectorChoice.h"
#include "platform/image/VectorClones.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vexa::image {

namespace {

// The passes over the picture reduced, and over the whole one for the
// reduction, split into bands of at least this many pixels: a smaller band's
// work is little beside handing it to another thread (waking it, filling its
// caches), which the CPU a frame counts in full.
constexpr int64_t gridPixelsPerBand = 512 * 1024;

using RowMade = LumaGrids::RowMade;

// A row to decode a grid's rows of up to `width` cells into, one a thread,
// kept for later runs: they are decoded a row at a time, as the passes that
// reduce the picture write them.
RowPixels& gridRow(int width) {
    thread_local std::unique_ptr<RowPixels> row;
    thread_local int rowWidth = 0;
    if (rowWidth < width) {
        row = std::make_unique<RowPixels>(width);
        rowWidth = width;
    }
    return *row;
}

// One ring row of luma from the sums of `rows` rows of `width` pixels: the
// left edge's cell (its first pixel), the cells of `factor` pixels, the right
// edge's cell (its last pixel).
void averageAcross(const float* sums, int rows, int width, int factor, float* out) {
    const int cells = (width + factor - 1) / factor;
    out[0] = sums[0] / static_cast<float>(rows);
    for (int cell = 0; cell < cells; ++cell) {
        const int x0 = cell * factor, x1 = std::min(width, x0 + factor);
        float sum = 0;
        for (int x = x0; x < x1; ++x)
            sum += sums[x];
        out[cell + 1] = sum / static_cast<float>(rows * (x1 - x0));
    }
    out[cells + 1] = sums[width - 1] / static_cast<float>(rows);
}

#if defined(__x86_64__) && defined(__GNUC__)
// averageBlocks' arithmetic for blocks of two pixels from cell on, two cells
// at a time: the sums of both pixels of a cell side by side in 64 bits, added
// as 16-bit words (at most 2 × 4 × 255 + half). Returns where fewer than two
// cells are left.
__attribute__((target("avx2"))) int averagePairsAvx2(const uint16_t* sums, int shift, int cell, int cells,
                                                     uint8_t* out) {
    const __m128i half = _mm_set1_epi16(static_cast<short>(1 << (shift - 1)));
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (; cell + 2 <= cells; cell += 2) {
        const __m256i four = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + cell * 8));
        const __m256i split = _mm256_permute4x64_epi64(four, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i pairs =
            _mm_add_epi16(_mm256_castsi256_si128(split), _mm256_extracti128_si256(split, 1));
        const __m128i averaged = _mm_srl_epi16(_mm_add_epi16(pairs, half), count);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + cell * 4), _mm_packus_epi16(averaged, averaged));
    }
    return cell;
}

// averageBlocks' arithmetic for blocks of four pixels from cell on, four
// cells at a time. Returns where fewer than four cells are left.
__attribute__((target("avx2"))) int averageQuadsAvx2(const uint16_t* sums, int shift, int cell, int cells,
                                                     uint8_t* out) {
    const __m256i half = _mm256_set1_epi16(static_cast<short>(1 << (shift - 1)));
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (; cell + 4 <= cells; cell += 4) {
        const auto* at = reinterpret_cast<const __m256i*>(sums + cell * 16);
        const __m256i a0 = _mm256_loadu_si256(at), a1 = _mm256_loadu_si256(at + 1),
                      a2 = _mm256_loadu_si256(at + 2), a3 = _mm256_loadu_si256(at + 3);
        // Pixels 0 + 2 and 1 + 3 of cells 0 and 1, then of cells 2 and 3.
        const __m256i t0 = _mm256_add_epi16(_mm256_permute2x128_si256(a0, a1, 0x20),
                                            _mm256_permute2x128_si256(a0, a1, 0x31));
        const __m256i t1 = _mm256_add_epi16(_mm256_permute2x128_si256(a2, a3, 0x20),
                                            _mm256_permute2x128_si256(a2, a3, 0x31));
        // Cells 0, 2, 1, 3, then in order.
        const __m256i four = _mm256_add_epi16(_mm256_unpacklo_epi64(t0, t1), _mm256_unpackhi_epi64(t0, t1));
        const __m256i ordered = _mm256_permute4x64_epi64(four, _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i averaged = _mm256_srl_epi16(_mm256_add_epi16(ordered, half), count);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + cell * 4),
            _mm_packus_epi16(_mm256_castsi256_si128(averaged), _mm256_extracti128_si256(averaged, 1)));
    }
    return cell;
}

// averageWhole's arithmetic for pairs of cells of four bytes, four pairs at
// a time; returns where fewer than four are left.
__attribute__((target("avx2"))) int averagePairedCellsAvx2(const float* sums, float scale, int count,
                                                           uint8_t* out) {
    const __m256 times = _mm256_set1_ps(scale), half = _mm256_set1_ps(0.5f);
    int c = 0;
    for (; c + 4 <= count; c += 4) {
        const float* at = sums + c * 8;
        const __m256 v0 = _mm256_loadu_ps(at), v1 = _mm256_loadu_ps(at + 8), v2 = _mm256_loadu_ps(at + 16),
                     v3 = _mm256_loadu_ps(at + 24);
        // Cells 0 and 1, then 2 and 3, each the sum of its pair.
        const __m256 s01 =
            _mm256_add_ps(_mm256_permute2f128_ps(v0, v1, 0x20), _mm256_permute2f128_ps(v0, v1, 0x31));
        const __m256 s23 =
            _mm256_add_ps(_mm256_permute2f128_ps(v2, v3, 0x20), _mm256_permute2f128_ps(v2, v3, 0x31));
        const __m256i i01 = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(s01, times), half));
        const __m256i i23 = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(s23, times), half));
        // Words of cells 0, 2, 1, 3, then in order.
        const __m256i words =
            _mm256_permute4x64_epi64(_mm256_packus_epi32(i01, i23), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c * 4),
                         _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
    }
    return c;
}

// How many pixels from the start of `pixels` are opaque, eight at a time.
__attribute__((target("avx2"))) size_t opaqueRunAvx2(const uint8_t* pixels, size_t width) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i group = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x * 4));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(group, opaque), opaque)) != -1) break;
    }
    return x;
}

// GCC 12's AVX-512 intrinsics pass an unset "undefined" vector to the masked
// forms they are built on, and it warns of that vector (its bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The same blocks eight at a time: each 128-bit lane averages two as the
// AVX2 loop does, and their words narrowed to bytes come out in order.
// Returns the blocks done, or −1 where a pixel is not opaque; `fetchAhead`
// as for averageOpaqueRowsAvx2.
__attribute__((target("avx512f,avx512bw"))) int averageOpaqueRowsAvx512(const uint8_t* above,
                                                                        const uint8_t* below, int cells,
                                                                        uint8_t* out,
                                                                        std::ptrdiff_t fetchAhead) {
    const __m512i zero = _mm512_setzero_si512(), two = _mm512_set1_epi16(2);
    __m512i alphas = _mm512_set1_epi8(-1);
    int cell = 0;
    for (; cell + 8 <= cells; cell += 8) {
        if (fetchAhead != 0) {
            __builtin_prefetch(above + cell * 8 + fetchAhead);
            __builtin_prefetch(below + cell * 8 + fetchAhead);
        }
        const __m512i a = _mm512_loadu_si512(above + cell * 8), b = _mm512_loadu_si512(below + cell * 8);
        alphas = _mm512_and_si512(alphas, _mm512_and_si512(a, b));
        const __m512i low = _mm512_add_epi16(_mm512_unpacklo_epi8(a, zero), _mm512_unpacklo_epi8(b, zero));
        const __m512i high = _mm512_add_epi16(_mm512_unpackhi_epi8(a, zero), _mm512_unpackhi_epi8(b, zero));
        const __m512i sums =
            _mm512_add_epi16(_mm512_unpacklo_epi64(low, high), _mm512_unpackhi_epi64(low, high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + cell * 4),
                            _mm512_cvtepi16_epi8(_mm512_srli_epi16(_mm512_add_epi16(sums, two), 2)));
    }
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xff000000u));
    if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(alphas, opaque), opaque) != 0xffff) return -1;
    return cell;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// averagePairsAvx2's arithmetic for 2 × 2 blocks straight from two rows of
// bytes, four blocks at a time (eight first where the AVX-512 loops run).
// Returns the blocks done, or −1 where a pixel is not opaque. Where
// `fetchAhead` is not 0, the lines that many bytes further on are asked for
// as each line is read.
__attribute__((target("avx2"))) int averageOpaqueRowsAvx2(const uint8_t* above, const uint8_t* below,
                                                          int cells, uint8_t* out,
                                                          std::ptrdiff_t fetchAhead = 0) {
    const __m256i zero = _mm256_setzero_si256(), two = _mm256_set1_epi16(2);
    __m256i alphas = _mm256_set1_epi8(-1);
    int cell = avx512Loops() ? averageOpaqueRowsAvx512(above, below, cells, out, fetchAhead) : 0;
    if (cell < 0) return -1;
    for (; cell + 4 <= cells; cell += 4) {
        if (fetchAhead != 0 && cell % 8 == 0) {
            __builtin_prefetch(above + cell * 8 + fetchAhead);
            __builtin_prefetch(below + cell * 8 + fetchAhead);
        }
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + cell * 8));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + cell * 8));
        alphas = _mm256_and_si256(alphas, _mm256_and_si256(a, b));
        // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 in words, both rows added.
        const __m256i low = _mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
        const __m256i high = _mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
        // Blocks 0, 1 | 2, 3.
        const __m256i sums =
            _mm256_add_epi16(_mm256_unpacklo_epi64(low, high), _mm256_unpackhi_epi64(low, high));
        const __m256i averaged = _mm256_srli_epi16(_mm256_add_epi16(sums, two), 2);
        const __m256i bytes = _mm256_packus_epi16(averaged, averaged);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + cell * 4),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0))));
    }
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(alphas, opaque), opaque)) != -1) return -1;
    return cell;
}
#endif

// Each of `cells` blocks of `factor` (2 or 4) pixels' byte sums over 2^shift
// values into one pixel, rounded half up.
VEXA_VECTOR_CLONES void averageBlocks(const uint16_t* __restrict sums, int factor, int shift, int cells,
                                      uint8_t* __restrict out) {
    const uint32_t half = 1u << (shift - 1);
    int first = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops())
        first = factor == 2 ? averagePairsAvx2(sums, shift, first, cells, out)
                            : averageQuadsAvx2(sums, shift, first, cells, out);
#endif
    for (int cell = first; cell < cells; ++cell)
        for (int c = 0; c < 4; ++c) {
            uint32_t sum = 0;
            for (int k = 0; k < factor; ++k)
                sum += sums[(cell * factor + k) * 4 + c];
            out[cell * 4 + c] = static_cast<uint8_t>((sum + half) >> shift);
        }
}

// The same for bytes: a ring row of the reduced picture from the byte sums
// of `rows` rows.
void averageAcross(const uint16_t* sums, uint32_t rows, int width, int factor, uint8_t* out) {
    const int cells = (width + factor - 1) / factor;
    const auto average = [&](int x0, int x1, uint8_t* cell) {
        // Counts are powers of two at a reduction by 2, so the float
        // reciprocal rounds as the integer division would, without its cost.
        const float inverse = 1.0f / static_cast<float>(rows * static_cast<uint32_t>(x1 - x0));
        for (int c = 0; c < 4; ++c) {
            uint32_t sum = 0;
            for (int x = x0; x < x1; ++x)
                sum += sums[static_cast<size_t>(x) * 4 + c];
            cell[c] = static_cast<uint8_t>(static_cast<float>(sum) * inverse + 0.5f);
        }
    };
    average(0, 1, out);
    int cell = 0;
    // Whole blocks over a power of two of values (at most 16, so their sums
    // fit in 16 bits), in integers: the same rounding.
    const uint32_t values = rows * static_cast<uint32_t>(factor);
    if ((factor == 2 || factor == 4) && std::has_single_bit(values) && values >= 2 && values <= 16) {
        cell = width / factor;
        averageBlocks(sums, factor, std::countr_zero(values), cell, out + 4);
    }
    for (; cell < cells; ++cell)
        average(cell * factor, std::min(width, cell * factor + factor), out + (cell + 1) * 4);
    average(width - 1, width, out + (cells + 1) * 4);
}

// averageAcross's ring row for two opaque rows inside the picture reduced by
// 2, each block averaged straight from the rows' bytes rather than from their
// sums; false, with `out` unfinished, where a pixel is not opaque (asOpaque
// would change it) or the loops are plain. `fetchAhead` as for
// averageOpaqueRowsAvx2.
bool averageOpaqueRows(const uint8_t* above, const uint8_t* below, int width, uint8_t* out,
                       std::ptrdiff_t fetchAhead) {
    const int whole = width / 2;
    int cell = -1;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) cell = averageOpaqueRowsAvx2(above, below, whole, out + 4, fetchAhead);
#endif
    if (cell < 0) return false;
    for (int x = cell * 2; x < width; ++x)
        if (above[x * 4 + 3] != 255 || below[x * 4 + 3] != 255) return false;
    for (; cell < whole; ++cell)
        for (int c = 0; c < 4; ++c) {
            const int at = cell * 8 + c;
            out[4 + cell * 4 + c] =
                static_cast<uint8_t>((above[at] + above[at + 4] + below[at] + below[at + 4] + 2) >> 2);
        }
    // The ring cells, and an odd last column: one pixel of either row.
    const auto single = [&](int x, uint8_t* cell) {
        for (int c = 0; c < 4; ++c)
            cell[c] =
                static_cast<uint8_t>(static_cast<float>(above[x * 4 + c] + below[x * 4 + c]) * 0.5f + 0.5f);
    };
    single(0, out);
    if (width % 2 != 0) single(width - 1, out + (whole + 1) * 4);
    single(width - 1, out + ((width + 1) / 2 + 1) * 4);
    return true;
}

// Starts sums with one row's values, or adds one row's values into them:
// plain loops that vectorise.
VEXA_VECTOR_CLONES void widenBytes(const uint8_t* __restrict row, uint16_t* __restrict sums, int count) {
    for (int i = 0; i < count; ++i)
        sums[i] = row[i];
}
VEXA_VECTOR_CLONES void addBytes(const uint8_t* __restrict row, uint16_t* __restrict sums, int count) {
    for (int i = 0; i < count; ++i)
        sums[i] = static_cast<uint16_t>(sums[i] + row[i]);
}
VEXA_VECTOR_CLONES void addFloats(const float* __restrict row, float* __restrict sums, int count) {
    for (int i = 0; i < count; ++i)
        sums[i] += row[i];
}

// The row with every pixel made opaque with its straight colour, a clear one
// black, as the luma the blurs average sees them; `pixels` itself when all
// are opaque, else a copy in `buffer`.
const uint8_t* asOpaque(const uint8_t* pixels, uint32_t* buffer, size_t width) {
    size_t x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) x = opaqueRunAvx2(pixels, width);
#endif
    while (x < width && pixels[x * 4 + 3] == 255)
        ++x;
    if (x == width) return pixels;
    auto* out = reinterpret_cast<uint8_t*>(buffer);
    std::memcpy(out, pixels, width * 4);
    for (; x < width; ++x) {
        uint8_t* p = out + x * 4;
        const int a = p[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(a > 0 ? std::min(255, (p[c] * 255 + a / 2) / a) : 0);
        p[3] = 255;
    }
    return out;
}

// `picture` averaged over factor × factor blocks (the last ones cut short by
// its edges) into `out`, with the ring of its edge lines, opaque in straight
// colour; turned by `turn` first when it is given. Each ring row is handed
// to `made` (when given) as soon as it is written. Returns whether every
// pixel was opaque.
bool reduceBlocks(ImageView picture, const TurnedMapping* turn, int factor, std::vector<uint8_t>& out,
                  const RowMade& made) {
    const int w = picture.width, h = picture.height;
    const int gw = (w + factor - 1) / factor, gh = (h + factor - 1) / factor;
    const size_t ringBytes = static_cast<size_t>(gw + 2) * 4;
    out.resize(ringBytes * (gh + 2));
    const int rowBytes = w * 4;
    const auto ringRow = [&](int gy) { return out.data() + static_cast<size_t>(gy + 1) * ringBytes; };
    std::atomic<bool> opaqueOnly = true;
    forEachRowBand(
        gh, static_cast<int64_t>(w) * factor,
        [&](int g0, int g1) {
            // Down each column of a block's rows first (at most 4 × 255 a byte),
            // then across each block's columns.
            // Each written before it is read: not cleared first.
            const auto columns = std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(rowBytes));
            const auto edge = std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(rowBytes));
            const auto opaque = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(w));
            const auto turned = std::make_unique_for_overwrite<uint32_t[]>(turn ? static_cast<size_t>(w) : 0);
            const auto row = [&](int y) -> const uint8_t* {
                if (!turn) return picture.row(y);
                straightenRow(picture, *turn, y, turned.get());
                return reinterpret_cast<const uint8_t*>(turned.get());
            };
            const auto reduce = [&](int gy) {
                const int yEnd = std::min(h, (gy + 1) * factor);
                // Two rows away from the edge lines are averaged in one read. It is
                // the first read of the picture, so the next two rows are fetched
                // meanwhile: the processor alone did not ask for them early enough.
                if (!turn && factor == 2 && gy > 0 && yEnd < h &&
                    averageOpaqueRows(picture.row(gy * 2), picture.row(gy * 2 + 1), w, ringRow(gy),
                                      gy * 2 + 3 < h ? 2 * picture.stride : 0))
                    return;
                for (int y = gy * factor; y < yEnd; ++y) {
                    const uint8_t* read = row(y);
                    const uint8_t* pixels = asOpaque(read, opaque.get(), static_cast<size_t>(w));
                    if (pixels != read) opaqueOnly.store(false, std::memory_order_relaxed);
                    if (y == gy * factor)
                        widenBytes(pixels, columns.get(), rowBytes);
                    else
                        addBytes(pixels, columns.get(), rowBytes);
                    // The first and last rows are the ring beyond them.
                    if (y == 0 || y == h - 1) {
                        widenBytes(pixels, edge.get(), rowBytes);
                        if (y == 0) averageAcross(edge.get(), 1, w, factor, ringRow(-1));
                        if (y == h - 1) averageAcross(edge.get(), 1, w, factor, ringRow(gh));
                    }
                }
                averageAcross(columns.get(), static_cast<uint32_t>(yEnd - gy * factor), w, factor,
                              ringRow(gy));
            };
            for (int gy = g0; gy < g1; ++gy) {
                reduce(gy);
                if (!made) continue;
                // The ring's rows are written with the first and last rows of blocks.
                if (gy == 0) made(0, ringRow(-1));
                made(gy + 1, ringRow(gy));
                if (gy == gh - 1) made(gh + 1, ringRow(gh));
            }
        },
        gridPixelsPerBand);
    return opaqueOnly;
}

// Coarser ring index i's finer ring indices [first, end) and how many
// pixels along each of them stands for: the ring's cells stand for the edge
// lines and are averaged along them only.
struct CoarserSpans {
    std::vector<std::array<int, 2>> spans;
    std::vector<float> pixels; // of each finer ring index

    CoarserSpans(int extent, int factor, int ratio) {
        const int cells = (extent + factor - 1) / factor, coarse = factor * ratio;
        const int count = (extent + coarse - 1) / coarse;
        spans.push_back({0, 1});
        for (int i = 1; i <= count; ++i)
            spans.push_back({1 + (i - 1) * ratio, std::min(cells + 1, 1 + i * ratio)});
        spans.push_back({cells + 1, cells + 2});
        pixels.push_back(1);
        for (int j = 1; j <= cells; ++j)
            pixels.push_back(static_cast<float>(std::min(factor, extent - (j - 1) * factor)));
        pixels.push_back(1);
    }
    float pixelsOf(int i) const {
        float sum = 0;
        for (int j = spans[i][0]; j < spans[i][1]; ++j)
            sum += pixels[j];
        return sum;
    }
};

VEXA_VECTOR_CLONES void addWeighted(const uint8_t* __restrict line, float weight, float* __restrict sums,
                                    size_t count) {
    for (size_t i = 0; i < count; ++i)
        sums[i] += weight * static_cast<float>(line[i]);
}
VEXA_VECTOR_CLONES void addWeighted(const float* __restrict line, float weight, float* __restrict sums,
                                    size_t count) {
    for (size_t i = 0; i < count; ++i)
        sums[i] += weight * line[i];
}

template <typename T> void putAverage(float value, T& cell) {
    if constexpr (std::is_integral_v<T>)
        cell = static_cast<T>(static_cast<int>(value + 0.5f));
    else
        cell = value;
}

// Blocks of `ratio` cells of `channels` values each from `sums` on, their
// sums times `scale`, into `count` cells of `out`.
template <typename T, int channels, int ratio>
VEXA_VECTOR_CLONES void averageWhole(const float* __restrict sums, float scale, int count,
                                     T* __restrict out) {
    int c = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (std::is_same_v<T, uint8_t> && channels == 4 && ratio == 2)
        if (avx2Loops()) c = averagePairedCellsAvx2(sums, scale, count, out);
#endif
    for (; c < count; ++c)
        for (int k = 0; k < channels; ++k) {
            float sum = 0;
            for (int j = 0; j < ratio; ++j)
                sum += sums[(c * ratio + j) * channels + k];
            putAverage(sum * scale, out[c * channels + k]);
        }
}

// A grid of a picture `width` × `height` reduced by `factor`, ring included,
// of `channels` values a cell, averaged over blocks of `ratio` × `ratio`
// cells into `out`, ring included: each cell weighed by the pixels it stands
// for, so the result is the picture's average over the larger blocks.
template <typename T, int channels> class Coarsening {
  public:
    Coarsening(int width, int height, int factor, int ratio, std::vector<T>& out)
        : rows_(height, factor, ratio), columns_(width, factor, ratio), factor_(factor), ratio_(ratio),
          whole_(width / (factor * ratio)), inStride_(columns_.pixels.size() * channels),
          outStride_(columns_.spans.size() * channels), out_(out) {
        out.resize(outStride_ * rows_.spans.size());
    }

    int rows() const { return static_cast<int>(rows_.spans.size()); }
    // Values in a row of the finer grid.
    size_t finerStride() const { return inStride_; }
    // The coarser row that finer ring row `finer` is averaged into.
    int rowOf(int finer) const {
        if (finer == 0) return 0;
        if (finer >= rows_.spans.back()[0]) return rows() - 1;
        return 1 + (finer - 1) / ratio_;
    }
    // How many finer rows coarser row `r` averages.
    int finerRows(int r) const { return rows_.spans[r][1] - rows_.spans[r][0]; }

    // Coarser row `r` (ring included) from the finer grid `in`; `sums` has
    // room for finerStride() values.
    T* row(const T* in, int r, float* sums) const {
        T* line = out_.data() + static_cast<size_t>(r) * outStride_;
        const float rowPixels = rows_.pixelsOf(r);
        // Blocks of two whole rows of bytes halved are averaged straight
        // from them (their float sums are exact, so the bytes are the
        // same); the sums cover the rest.
        int done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        if constexpr (std::is_same_v<T, uint8_t> && channels == 4)
            if (ratio_ == 2 && factor_ == 2 && rowPixels == 4 && avx2Loops()) {
                const T* above = in + static_cast<size_t>(rows_.spans[r][0]) * inStride_ + channels;
                done = std::max(0, averageOpaqueRowsAvx2(above, above + inStride_, whole_, line + channels));
            }
#endif
        // The ring's column and those past the blocks done.
        const size_t from = static_cast<size_t>(1 + done * ratio_) * channels;
        std::fill(sums, sums + channels, 0.0f);
        std::fill(sums + from, sums + inStride_, 0.0f);
        for (int y = rows_.spans[r][0]; y < rows_.spans[r][1]; ++y) {
            const T* finer = in + static_cast<size_t>(y) * inStride_;
            addWeighted(finer, rows_.pixels[y], sums, channels);
            addWeighted(finer + from, rows_.pixels[y], sums + from, inStride_ - from);
        }
        const float wholeScale = 1.0f / (rowPixels * static_cast<float>(ratio_));
        const float* rest = sums + from;
        if (ratio_ == 2)
            averageWhole<T, channels, 2>(rest, wholeScale, whole_ - done, line + (1 + done) * channels);
        else
            averageWhole<T, channels, 4>(rest, wholeScale, whole_ - done, line + (1 + done) * channels);
        const int across = static_cast<int>(columns_.spans.size()) - 2;
        for (int c = 0; c < across + 2; c = c == 0 ? whole_ + 1 : c + 1) {
            std::array<float, channels> sum{};
            for (int x = columns_.spans[c][0]; x < columns_.spans[c][1]; ++x)
                for (int k = 0; k < channels; ++k)
                    sum[k] += columns_.pixels[x] * sums[static_cast<size_t>(x) * channels + k];
            const float scale = 1.0f / (rowPixels * columns_.pixelsOf(c));
            for (int k = 0; k < channels; ++k)
                putAverage(sum[k] * scale, line[c * channels + k]);
        }
        return line;
    }

  private:
    CoarserSpans rows_, columns_;
    int factor_, ratio_;
    int whole_; // blocks inside the ring the picture fills, of `ratio` cells of `factor` pixels each
    size_t inStride_, outStride_;
    std::vector<T>& out_;
};

// The whole of a Coarsening in row bands; each row, ring included, is handed
// to `made` (when given) once written.
template <typename T, int channels>
void coarsen(const T* in, int width, int height, int factor, int ratio, std::vector<T>& out,
             const RowMade& made = {}) {
    const Coarsening<T, channels> coarsening(width, height, factor, ratio, out);
    forEachRowBand(
        coarsening.rows(), static_cast<int64_t>(coarsening.finerStride()) * ratio,
        [&](int r0, int r1) {
            std::vector<float> sums(coarsening.finerStride());
            for (int r = r0; r < r1; ++r) {
                const T* line = coarsening.row(in, r, sums.data());
                if constexpr (std::is_same_v<T, uint8_t>)
                    if (made) made(r, line);
            }
        },
        gridPixelsPerBand);
}

} // namespace

// The luma before blur `k`, averaged over blocks into its grid, blurred there.
void LumaGrids::gather(int k) {
    LumaBlur& blur = steps_.blurs()[k];
    const int f = blur.factor;
    blur.gridWidth = (w_ + f - 1) / f;
    blur.gridHeight = (h_ + f - 1) / f;
    const int ringWidth = blur.gridWidth + 2, ringHeight = blur.gridHeight + 2;
    const size_t cells = static_cast<size_t>(ringWidth) * ringHeight;
    blur.grid = &planes_.grids[k];
    if (blur.grid->size() < cells) blur.grid->resize(cells);
    const size_t until = steps_.stepReading(k);
    if (runsReduced(k)) {
        // The stages run on the picture reduced by block averages: the
        // mask is blurred far beyond the detail that loses.
        ColorSteps::ReducedRow reducedRow{ringWidth, 0, {}};
        for (int j = 0; j < k; ++j)
            reducedRow.grids[j] = &coarsened(j, f);
        const RowMade toLuma = [&](int r, const uint8_t* pixels) {
            RowPixels& row = gridRow(ringWidth);
            ColorSteps::ReducedRow at = reducedRow;
            at.cellRow = r - 1;
            steps_.decode(pixels, ringWidth, row);
            steps_.advance(at.cellRow, row, 0, until, nullptr, &at);
            writeLuma(row, ringWidth, blur.ringRow(at.cellRow));
        };
        // Rows reduced for this blur become its grid's rows in the same pass,
        // while they are in cache, rather than in a pass of their own.
        const uint8_t* made = reducedFactor_ == f   ? planes_.reduced.data()
                              : coarserFactor_ == f ? planes_.coarser.data()
                                                    : nullptr;
        if (made)
            forEachRowBand(
                ringHeight, static_cast<int64_t>(ringWidth) * 4,
                [&](int r0, int r1) {
                    for (int r = r0; r < r1; ++r)
                        toLuma(r, made + static_cast<size_t>(r) * ringWidth * 4);
                },
                gridPixelsPerBand);
        else
            reducePicture(k, toLuma);
    } else
        forEachRowBand(
            blur.gridHeight, static_cast<int64_t>(w_) * f * 4,
            [&](int g0, int g1) {
                RowPixels row(w_);
                std::vector<float> sums(static_cast<size_t>(w_));
                for (int gy = g0; gy < g1; ++gy) {
                    std::fill(sums.begin(), sums.end(), 0.0f);
                    const int yEnd = std::min(h_, (gy + 1) * f);
                    for (int y = gy * f; y < yEnd; ++y) {
                        steps_.decodeRow(picture_, y, row);
                        steps_.advance(y, row, 0, until, nullptr);
                        writeLuma(row, w_, row.luma.get());
                        addFloats(row.luma.get(), sums.data(), w_);
                        // The first and last rows are the ring beyond them.
                        if (y == 0) averageAcross(row.luma.get(), 1, w_, f, blur.ringRow(-1));
                        if (y == h_ - 1)
                            averageAcross(row.luma.get(), 1, w_, f, blur.ringRow(blur.gridHeight));
                    }
                    averageAcross(sums.data(), yEnd - gy * f, w_, f, blur.ringRow(gy));
                }
            },
            gridPixelsPerBand);
    blurBoxes(blur.grid->data(), ringWidth, ringHeight, reducedBoxRadii(blur.sigma, f), planes_.scratch);
    // The tone mask varies slowly, so its gain is worked out once per cell.
    if (steps_.step(until).kind == StepKind::highlightShadow) steps_.toneGains(blur.grid->data(), cells);
}

// Whether blur `k` is gathered on the picture reduced by its factor: every
// earlier blur's factor divides its own, so their grids are averaged to it.
bool LumaGrids::runsReduced(int k) const {
    const std::vector<LumaBlur>& blurs = steps_.blurs();
    const int f = blurs[k].factor;
    return f > 1 && std::all_of(blurs.begin(), blurs.begin() + k,
                                [&](const LumaBlur& earlier) { return f % earlier.factor == 0; });
}

// The picture averaged over blur `k`'s factor × factor blocks (the last ones
// cut short by its edges) with the ring of its edge lines, opaque in straight
// colour, made once per run; each ring row handed to `made` once written.
void LumaGrids::reducePicture(int k, const RowMade& made) {
    const int factor = steps_.blurs()[k].factor;
    if (reducedFactor_ > 0 && factor % reducedFactor_ == 0) {
        // Averaged further from the smaller blocks, a fraction of the
        // reading, into a buffer of its own so neither changes size between
        // runs.
        coarsen<uint8_t, 4>(planes_.reduced.data(), w_, h_, reducedFactor_, factor / reducedFactor_,
                            planes_.coarser, made);
        coarserFactor_ = factor;
        return;
    }
    reducedFactor_ = factor;
    // A later blur reduced further is averaged from these rows in the same
    // pass: each of its rows is made by the thread that finishes the last of
    // the rows it averages, rather than in a pass of its own.
    const std::vector<LumaBlur>& blurs = steps_.blurs();
    int later = 0;
    for (size_t j = k + 1; j < blurs.size() && !later; ++j)
        if (blurs[j].factor > factor && blurs[j].factor % factor == 0 && runsReduced(static_cast<int>(j)))
            later = blurs[j].factor;
    std::optional<Coarsening<uint8_t, 4>> coarsening;
    std::vector<std::atomic<int>> pending;
    if (later > 0) {
        coarsening.emplace(w_, h_, factor, later / factor, planes_.coarser);
        pending = std::vector<std::atomic<int>>(static_cast<size_t>(coarsening->rows()));
        for (int r = 0; r < coarsening->rows(); ++r)
            pending[r].store(coarsening->finerRows(r), std::memory_order_relaxed);
        coarserFactor_ = later;
    }
    const RowMade andCoarser = [&](int r, const uint8_t* pixels) {
        made(r, pixels);
        const int coarse = coarsening->rowOf(r);
        if (pending[coarse].fetch_sub(1, std::memory_order_acq_rel) > 1) return;
        thread_local std::vector<float> sums;
        sums.resize(std::max(sums.size(), coarsening->finerStride()));
        coarsening->row(planes_.reduced.data(), coarse, sums.data());
    };
    const RowMade& each = later > 0 ? andCoarser : made;
    if (steps_.turn())
        reduceTurned(factor, each);
    else
        reduceBlocks(picture_, nullptr, factor, planes_.reduced, each);
}

// Blur `k`'s grid reduced by `factor`, for steps run on the picture reduced
// alike: the grid itself, or its average over blocks of its cells.
const LumaBlur& LumaGrids::coarsened(int k, int factor) {
    const LumaBlur& blur = steps_.blurs()[k];
    if (blur.factor == factor) return blur;
    LumaBlur& coarse = coarsened_[k];
    coarse = blur;
    coarse.factor = factor;
    coarse.gridWidth = (w_ + factor - 1) / factor;
    coarse.gridHeight = (h_ + factor - 1) / factor;
    coarse.grid = &planes_.wider[k];
    coarsen<float, 1>(blur.grid->data(), w_, h_, blur.factor, factor / blur.factor, *coarse.grid);
    return coarse;
}

// An opaque picture is averaged before it is turned, at a quarter of the
// cost: the blurs that read it are far wider than the difference. Its ring is
// taken from the turned picture's own edge lines. Where pixels are not all
// opaque, averaging straight colour before turning would weigh clear pixels
// as the turned picture does not, so such a picture is turned first.
void LumaGrids::reduceTurned(int factor, const RowMade& made) {
    const int gw = (w_ + factor - 1) / factor, gh = (h_ + factor - 1) / factor;
    if (!reduceBlocks(picture_, nullptr, factor, planes_.unturned, {})) {
        reduceBlocks(picture_, &*steps_.turn(), factor, planes_.reduced, made);
        return;
    }
    const size_t ringBytes = static_cast<size_t>(gw + 2) * 4;
    const ImageView unturned{planes_.unturned.data() + ringBytes + 4, static_cast<std::ptrdiff_t>(ringBytes),
                             gw, gh};
    planes_.reduced.resize(ringBytes * (gh + 2));
    const auto ringRow = [&](int gy) {
        return planes_.reduced.data() + static_cast<size_t>(gy + 1) * ringBytes;
    };
    const TurnedMapping& turn = *steps_.turn();
    const TurnedMapping reducedTurn = turnedMapping(unturned, *steps_.straighten());
    // Banded by the reduced pixels it turns: split between two threads, a
    // 1080p frame's half million took 0.12 ms more CPU (0.25 ms sooner).
    forEachRowBand(
        gh, gw,
        [&](int g0, int g1) {
            std::vector<uint32_t> opaque(static_cast<size_t>(w_)), turned(static_cast<size_t>(w_));
            // The turned picture's first and last pixel of row y, opaque.
            const auto edgePixel = [&](int y, int x) {
                straightenSpan(picture_, turn, y, x, 1, turned.data());
                return asOpaque(reinterpret_cast<const uint8_t*>(turned.data()), opaque.data(), 1);
            };
            // The edge pixels read source lines long out of cache, one miss after
            // another: the next block row's are asked for while this one is turned.
            const auto fetchEdges = [&](int gy) {
                for (int y = gy * factor; y < std::min(h_, (gy + 1) * factor); ++y) {
                    fetchTurnedPixel(picture_, turn, y, 0);
                    fetchTurnedPixel(picture_, turn, y, w_ - 1);
                }
            };
            fetchEdges(g0);
            for (int gy = g0; gy < g1; ++gy) {
                if (gy + 1 < g1) fetchEdges(gy + 1);
                straightenRow(unturned, reducedTurn, gy, reinterpret_cast<uint32_t*>(ringRow(gy) + 4));
                const int y0 = gy * factor, yEnd = std::min(h_, y0 + factor);
                for (const int side : {0, 1}) {
                    std::array<uint32_t, 4> sum{};
                    for (int y = y0; y < yEnd; ++y) {
                        const uint8_t* p = edgePixel(y, side == 0 ? 0 : w_ - 1);
                        for (int c = 0; c < 4; ++c)
                            sum[c] += p[c];
                    }
                    uint8_t* cell = ringRow(gy) + (side == 0 ? 0 : static_cast<size_t>(gw + 1) * 4);
                    for (int c = 0; c < 4; ++c)
                        cell[c] = static_cast<uint8_t>((sum[c] + static_cast<uint32_t>(yEnd - y0) / 2) /
                                                       static_cast<uint32_t>(yEnd - y0));
                }
                if (made) made(gy + 1, ringRow(gy));
            }
        },
        gridPixelsPerBand);
    // The rings above and below: the turned picture's first and last rows.
    std::vector<uint32_t> opaque(static_cast<size_t>(w_)), turned(static_cast<size_t>(w_));
    std::vector<uint16_t> edge(static_cast<size_t>(w_) * 4);
    for (const int gy : {-1, gh}) {
        straightenRow(picture_, turn, gy < 0 ? 0 : h_ - 1, turned.data());
        widenBytes(asOpaque(reinterpret_cast<const uint8_t*>(turned.data()), opaque.data(), opaque.size()),
                   edge.data(), w_ * 4);
        averageAcross(edge.data(), 1, w_, factor, ringRow(gy));
        if (made) made(gy + 1, ringRow(gy));
    }
}

} // namespace vexa::image
