#include "platform/image/LumaGrids.h"

#include "platform/image/RowBands.h"
#include "platform/image/Straightening.h"
#include "platform/image/VectorChoice.h"
#include "platform/image/VectorClones.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vexa::image {

namespace {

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
// averagePairs' arithmetic from cell on, two cells at a time: the sums of
// both pixels of a cell side by side in 64 bits, added as 16-bit words (at
// most 2 × 4 × 255 + half). Returns where fewer than two cells are left.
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
#endif

// Each of `cells` pairs of pixels' byte sums over 2^shift values into one
// pixel, rounded half up.
VEXA_VECTOR_CLONES void averagePairs(const uint16_t* __restrict sums, int shift, int cells,
                                     uint8_t* __restrict out) {
    const uint32_t half = 1u << (shift - 1);
    int first = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops()) first = averagePairsAvx2(sums, shift, first, cells, out);
#endif
    for (int cell = first; cell < cells; ++cell)
        for (int c = 0; c < 4; ++c) {
            const uint32_t sum = uint32_t{sums[cell * 8 + c]} + sums[cell * 8 + 4 + c];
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
    // Whole pairs over a power of two of values, in integers: the same rounding.
    if (factor == 2 && (rows == 1 || rows == 2)) {
        cell = width / 2;
        averagePairs(sums, rows == 1 ? 1 : 2, cell, out + 4);
    }
    for (; cell < cells; ++cell)
        average(cell * factor, std::min(width, cell * factor + factor), out + (cell + 1) * 4);
    average(width - 1, width, out + (cells + 1) * 4);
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
// colour; turned by `turn` first when it is given. Returns whether every
// pixel was opaque.
bool reduceBlocks(ImageView picture, const TurnedMapping* turn, int factor, std::vector<uint8_t>& out) {
    const int w = picture.width, h = picture.height;
    const int gw = (w + factor - 1) / factor, gh = (h + factor - 1) / factor;
    const size_t ringBytes = static_cast<size_t>(gw + 2) * 4;
    out.resize(ringBytes * (gh + 2));
    const int rowBytes = w * 4;
    const auto ringRow = [&](int gy) { return out.data() + static_cast<size_t>(gy + 1) * ringBytes; };
    std::atomic<bool> opaqueOnly = true;
    forEachRowBand(gh, static_cast<int64_t>(w) * factor, [&](int g0, int g1) {
        // Down each column of a block's rows first (at most 4 × 255 a byte),
        // then across each block's columns.
        std::vector<uint16_t> columns(static_cast<size_t>(rowBytes)), edge(static_cast<size_t>(rowBytes));
        std::vector<uint32_t> opaque(static_cast<size_t>(w));
        std::vector<uint32_t> turned(turn ? static_cast<size_t>(w) : 0);
        const auto row = [&](int y) -> const uint8_t* {
            if (!turn) return picture.row(y);
            straightenRow(picture, *turn, y, turned.data());
            return reinterpret_cast<const uint8_t*>(turned.data());
        };
        for (int gy = g0; gy < g1; ++gy) {
            const int yEnd = std::min(h, (gy + 1) * factor);
            for (int y = gy * factor; y < yEnd; ++y) {
                const uint8_t* read = row(y);
                const uint8_t* pixels = asOpaque(read, opaque.data(), opaque.size());
                if (pixels != read) opaqueOnly.store(false, std::memory_order_relaxed);
                if (y == gy * factor)
                    widenBytes(pixels, columns.data(), rowBytes);
                else
                    addBytes(pixels, columns.data(), rowBytes);
                // The first and last rows are the ring beyond them.
                if (y == 0 || y == h - 1) {
                    widenBytes(pixels, edge.data(), rowBytes);
                    if (y == 0) averageAcross(edge.data(), 1, w, factor, ringRow(-1));
                    if (y == h - 1) averageAcross(edge.data(), 1, w, factor, ringRow(gh));
                }
            }
            averageAcross(columns.data(), static_cast<uint32_t>(yEnd - gy * factor), w, factor, ringRow(gy));
        }
    });
    return opaqueOnly;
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
    const bool reduced = f > 1 && std::all_of(steps_.blurs().begin(), steps_.blurs().begin() + k,
                                              [&](const LumaBlur& earlier) { return earlier.factor == f; });
    if (reduced) {
        // The stages run on the picture reduced by block averages: the
        // mask is blurred far beyond the detail that loses.
        const uint8_t* small = reducedPicture(f);
        forEachRowBand(ringHeight, static_cast<int64_t>(ringWidth) * 4, [&](int r0, int r1) {
            RowPixels row(ringWidth);
            for (int r = r0; r < r1; ++r) {
                const int gy = r - 1;
                steps_.decode(small + static_cast<size_t>(r) * ringWidth * 4, ringWidth, row);
                steps_.advance(gy, row, 0, until, nullptr, ringWidth, gy);
                writeLuma(row, ringWidth, blur.ringRow(gy));
            }
        });
    } else
        forEachRowBand(blur.gridHeight, static_cast<int64_t>(w_) * f * 4, [&](int g0, int g1) {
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
                    if (y == h_ - 1) averageAcross(row.luma.get(), 1, w_, f, blur.ringRow(blur.gridHeight));
                }
                averageAcross(sums.data(), yEnd - gy * f, w_, f, blur.ringRow(gy));
            }
        });
    gaussianBlur(blur.grid->data(), ringWidth, ringHeight, blur.sigma / f, planes_.scratch);
    // The tone mask varies slowly, so its gain is worked out once per cell.
    if (steps_.step(until).kind == StepKind::highlightShadow) steps_.toneGains(blur.grid->data(), cells);
}

// The picture averaged over factor × factor blocks (the last ones cut short
// by its edges) with the ring of its edge lines, opaque in straight colour,
// made once per run.
const uint8_t* LumaGrids::reducedPicture(int factor) {
    if (reducedFactor_ == factor) return planes_.reduced.data();
    if (steps_.turn())
        reduceTurned(factor);
    else
        reduceBlocks(picture_, nullptr, factor, planes_.reduced);
    reducedFactor_ = factor;
    return planes_.reduced.data();
}

// An opaque picture is averaged before it is turned, at a quarter of the
// cost: the blurs that read it are far wider than the difference. Its ring is
// taken from the turned picture's own edge lines. Where pixels are not all
// opaque, averaging straight colour before turning would weigh clear pixels
// as the turned picture does not, so such a picture is turned first.
void LumaGrids::reduceTurned(int factor) {
    const int gw = (w_ + factor - 1) / factor, gh = (h_ + factor - 1) / factor;
    if (!reduceBlocks(picture_, nullptr, factor, planes_.unturned)) {
        reduceBlocks(picture_, &*steps_.turn(), factor, planes_.reduced);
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
    forEachRowBand(gh, static_cast<int64_t>(gw) * 4, [&](int g0, int g1) {
        std::vector<uint32_t> opaque(static_cast<size_t>(w_)), turned(static_cast<size_t>(w_));
        // The turned picture's first and last pixel of row y, opaque.
        const auto edgePixel = [&](int y, int x) {
            straightenSpan(picture_, turn, y, x, 1, turned.data());
            return asOpaque(reinterpret_cast<const uint8_t*>(turned.data()), opaque.data(), 1);
        };
        for (int gy = g0; gy < g1; ++gy) {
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
        }
    });
    // The rings above and below: the turned picture's first and last rows.
    std::vector<uint32_t> opaque(static_cast<size_t>(w_)), turned(static_cast<size_t>(w_));
    std::vector<uint16_t> edge(static_cast<size_t>(w_) * 4);
    for (const int gy : {-1, gh}) {
        straightenRow(picture_, turn, gy < 0 ? 0 : h_ - 1, turned.data());
        widenBytes(asOpaque(reinterpret_cast<const uint8_t*>(turned.data()), opaque.data(), opaque.size()),
                   edge.data(), w_ * 4);
        averageAcross(edge.data(), 1, w_, factor, ringRow(gy));
    }
}

} // namespace vexa::image
