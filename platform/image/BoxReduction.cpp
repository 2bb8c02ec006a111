/*
 * Shrinks a rectangle of a four-byte-per-pixel image by averaging the source area under each
 * target pixel. The weights for both axes are worked out once, then each target row is made in two
 * steps: its source rows are mixed down into one row of 16-bit sums, and those sums are mixed
 * across into pixels. Rows are handled in bands that share the weight tables read-only. Where AVX2
 * is available it does the bulk of each step and the plain loops finish what is left, with the
 * same integer arithmetic, so both give identical bytes.
 */
#include "platform/image/BoxReduction.h"

#include "platform/image/PixelPairsAvx2.h"
#include "platform/image/RowBands.h"
#include "platform/image/Scaling.h"
#include "platform/image/VectorChoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vexa::image {
namespace {

// Weights are 1/65536 shares that sum to exactly 65536. Down the picture a
// row of sums keeps 8 bits below the byte (at most 255 × 256, a 16-bit word);
// across, those words times the weights fit 32 bits (65280 × 65536 + 2^23).
constexpr uint32_t weightOne = 1u << 16;

// For each target position along one axis, `count` source positions and their
// weights (zero where a position covers fewer).
struct Areas {
    // The same for all target positions, so position i owns entries i × count up to (i + 1) ×
    // count in both arrays.
    int count = 0;
    std::vector<int32_t> index;
    std::vector<uint32_t> weight;
};

// Target pixel i covers [start + i × step, start + (i + 1) × step), and each source pixel weighs
// by its overlap with that. Reducing 3 pixels to 2 gives a step of 1.5: the first target takes all
// of pixel 0 and half of pixel 1, so the shares are 2/3 and 1/3 and the weights 43691 and 21845.
Areas coveredAreas(int sourceSize, double start, double length, int targetSize) {
    const double step = length / targetSize;
    struct Tap {
        int index;
        double share;
    };
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(targetSize));
    size_t most = 1;
    for (int i = 0; i < targetSize; ++i) {
        const double a = start + i * step, b = start + (i + 1) * step;
        std::vector<Tap>& out = taps[static_cast<size_t>(i)];
        // What lies beyond the edges repeats the outer pixels.
        const double below = std::clamp(std::min(b, 0.0) - a, 0.0, step);
        // The mirror of `below`: the length of the interval past the last pixel, at most a whole
        // step.
        const double above = std::clamp(b - std::max(a, double(sourceSize)), 0.0, step);
        const int first = std::clamp(static_cast<int>(std::floor(a)), 0, sourceSize - 1);
        // The end is exclusive, hence the ceiling less one: an interval ending at exactly 2.0
        // stops at pixel 1. The clamps keep an interval wholly outside the source on its edge
        // pixel.
        const int last = std::clamp(static_cast<int>(std::ceil(b)) - 1, 0, sourceSize - 1);
        for (int j = first; j <= last; ++j) {
            double share = std::max(0.0, std::min(b, j + 1.0) - std::max(a, double(j)));
            if (j == 0) share += below;
            if (j == sourceSize - 1) share += above;
            if (share > 0) out.push_back({j, share / step});
        }
        // With no tap at all, the remainder step further down would put the full weight on pixel
        // 0, even for a position at the far edge.
        if (out.empty()) out.push_back({a < 0 ? 0 : sourceSize - 1, 1});
        most = std::max(most, out.size());
    }
    Areas areas;
    areas.count = static_cast<int>(most);
    areas.index.assign(static_cast<size_t>(targetSize) * most, 0);
    areas.weight.assign(areas.index.size(), 0);
    for (size_t i = 0; i < taps.size(); ++i) {
        int32_t* index = areas.index.data() + i * most;
        uint32_t* weight = areas.weight.data() + i * most;
        int64_t sum = 0;
        size_t largest = 0;
        for (size_t k = 0; k < taps[i].size(); ++k) {
            index[k] = taps[i][k].index;
            weight[k] = static_cast<uint32_t>(std::lround(taps[i][k].share * weightOne));
            sum += weight[k];
            if (weight[k] > weight[largest]) largest = k;
        }
        // Rounding's remainder goes to the largest share, so the weights sum to one.
        weight[largest] = static_cast<uint32_t>(weight[largest] + (int64_t(weightOne) - sum));
        // Unused taps read the first pixel with no weight.
        for (size_t k = taps[i].size(); k < most; ++k)
            index[k] = index[0];
    }
    return areas;
}

// Source rows `index` mixed by `weight`, bytes [from, to) of each: words of 255 × 256 at most.
void mixRowsPlain(const uint8_t* const* rows, const uint32_t* weight, int count, size_t from, size_t to,
                  uint16_t* out) {
    for (size_t b = from; b < to; ++b) {
        uint32_t sum = 0;
        for (int k = 0; k < count; ++k)
            sum += weight[k] * rows[k][b];
        // Half a unit is added before the shift to round to nearest. Bytes 10 and 21 at half
        // weight each give 3968, which is 15.5 × 256, so the fraction survives for the step
        // across.
        out[b] = static_cast<uint16_t>((sum + 128) >> 8);
    }
}

// Mixed words of a row across to pixels, pixels [from, to) of the target row.
void mixAcrossPlain(const uint16_t* words, const Areas& across, int from, int to, uint8_t* out) {
    const int count = across.count;
    for (int x = from; x < to; ++x) {
        const int32_t* index = across.index.data() + static_cast<size_t>(x) * count;
        const uint32_t* weight = across.weight.data() + static_cast<size_t>(x) * count;
        for (int c = 0; c < 4; ++c) {
            uint32_t sum = 0;
            for (int k = 0; k < count; ++k)
                sum += weight[k] * words[index[k] * 4 + c];
            // The shift drops the 16 weight bits and the 8 fraction bits together, rounding once:
            // a word of 3968 at full weight becomes 16.
            out[x * 4 + c] = static_cast<uint8_t>((sum + (1u << 23)) >> 24);
        }
    }
}

#if VEXA_PIXEL_PAIRS_AVX2
// mixRowsPlain's sums sixteen bytes at a time; returns where it stopped.
__attribute__((target("avx2"))) size_t mixRowsAvx2(const uint8_t* const* rows, const uint32_t* weight,
                                                   int count, size_t to, uint16_t* out) {
    size_t b = 0;
    const __m256i half = _mm256_set1_epi32(128);
    // Only whole groups of sixteen are taken, so neither the loads nor the store pass `to`; the
    // caller hands the rest to mixRowsPlain.
    for (; b + 16 <= to; b += 16) {
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
        for (int k = 0; k < count; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + b));
            const __m256i w = _mm256_set1_epi32(static_cast<int32_t>(weight[k]));
            low = _mm256_add_epi32(low, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(bytes), w));
            high =
                _mm256_add_epi32(high, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8)), w));
        }
        low = _mm256_srli_epi32(_mm256_add_epi32(low, half), 8);
        high = _mm256_srli_epi32(_mm256_add_epi32(high, half), 8);
        // The pack works within each 128-bit half and leaves the quarters as low, high, low, high;
        // the permute puts them back in byte order. Sums are at most 65280 here, so the pack never
        // saturates.
        const __m256i words =
            _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b), words);
    }
    return b;
}

// mixAcrossPlain's pixels two at a time; returns where it stopped.
__attribute__((target("avx2"))) int mixAcrossAvx2(const uint16_t* words, const Areas& across, int to,
                                                  uint8_t* out) {
    const int count = across.count;
    const __m256i half = _mm256_set1_epi32(1 << 23);
    int x = 0;
    for (; x + 2 <= to; x += 2) {
        const int32_t* index = across.index.data() + static_cast<size_t>(x) * count;
        const uint32_t* weight = across.weight.data() + static_cast<size_t>(x) * count;
        __m256i sum = _mm256_setzero_si256();
        for (int k = 0; k < count; ++k) {
            // Eight bytes are exactly one pixel of four words, so even the last column is read
            // without passing the end of the row.
            const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + index[k] * 4));
            const __m128i second =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + index[count + k] * 4));
            const __m256i pixels = _mm256_setr_m128i(_mm_cvtepu16_epi32(first), _mm_cvtepu16_epi32(second));
            const __m256i w = _mm256_setr_epi32(
                static_cast<int32_t>(weight[k]), static_cast<int32_t>(weight[k]),
                static_cast<int32_t>(weight[k]), static_cast<int32_t>(weight[k]),
                static_cast<int32_t>(weight[count + k]), static_cast<int32_t>(weight[count + k]),
                static_cast<int32_t>(weight[count + k]), static_cast<int32_t>(weight[count + k]));
            sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(pixels, w));
        }
        // Sums may exceed 2^31, so the shift must be the logical one; an arithmetic shift would
        // turn bright pixels negative and the packs would clamp them to 0.
        sum = _mm256_srli_epi32(_mm256_add_epi32(sum, half), 24);
        const __m256i packed = _mm256_packus_epi32(sum, sum);
        // Each lane's first four bytes are its pixel.
        const __m256i bytes = _mm256_packus_epi16(packed, packed);
        const int32_t a = _mm256_extract_epi32(bytes, 0), b = _mm256_extract_epi32(bytes, 4);
        std::memcpy(out + x * 4, &a, 4);
        std::memcpy(out + x * 4 + 4, &b, 4);
    }
    return x;
}
#endif

} // namespace

void boxReduce(ImageView source, Rect sourceRect, MutableImageView target) {
    // This also keeps coveredAreas from dividing by a target size of zero.
    if (target.isEmpty()) return;
    checkScaleSource(source, sourceRect);
    Areas across = coveredAreas(source.width, sourceRect.x, sourceRect.width, target.width);
    const Areas down = coveredAreas(source.height, sourceRect.y, sourceRect.height, target.height);
    // Only the columns read across are mixed down; indices count from the first.
    const auto [lowest, highest] = std::minmax_element(across.index.begin(), across.index.end());
    // Padding taps repeat a real index, so they do not widen this range. Only `across` is rebased;
    // the indices in `down` stay absolute, and the row pointers are moved right by `left` pixels
    // to match.
    const int left = *lowest, columns = *highest - *lowest + 1;
    for (int32_t& index : across.index)
        index -= left;
    const size_t bytes = static_cast<size_t>(columns) * 4;
#if VEXA_PIXEL_PAIRS_AVX2
    const bool wide = avx2Loops();
#endif
    // The work figure counts taps per target row, across and down, in 64 bits so that wide
    // pictures do not overflow it.
    forEachRowBand(target.height, int64_t(target.width) * (across.count + 4) + int64_t(columns) * down.count,
                   [&](int y0, int y1) {
                       // Each band has its own scratch row and pointer list, and writes only
                       // target rows y0 up to but not including y1.
                       std::vector<uint16_t> words(bytes);
                       std::vector<const uint8_t*> rows(static_cast<size_t>(down.count));
                       for (int y = y0; y < y1; ++y) {
                           const size_t at = static_cast<size_t>(y) * down.count;
                           for (int k = 0; k < down.count; ++k)
                               rows[static_cast<size_t>(k)] = source.row(down.index[at + k]) + left * 4;
                           const uint32_t* weight = down.weight.data() + at;
                           // Both stay 0 when the AVX2 loops do not run, and the plain loops then
                           // cover the whole row.
                           size_t b = 0;
                           int x = 0;
                           uint8_t* out = target.row(y);
#if VEXA_PIXEL_PAIRS_AVX2
                           if (wide) b = mixRowsAvx2(rows.data(), weight, down.count, bytes, words.data());
#endif
                           mixRowsPlain(rows.data(), weight, down.count, b, bytes, words.data());
#if VEXA_PIXEL_PAIRS_AVX2
                           if (wide) x = mixAcrossAvx2(words.data(), across, target.width, out);
#endif
                           // Runs after the entire mixed row is complete, because a target pixel
                           // may draw on any of its columns.
                           mixAcrossPlain(words.data(), across, x, target.width, out);
                       }
                   });
}

} // namespace vexa::image
