#include "platform/image/PlaneScaling.h"

#include "platform/image/BilinearSamples.h"
#include "platform/image/RowBands.h"
#include "platform/image/TurnedMapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#endif
#include <stdexcept>
#include <vector>

namespace vexa::image {
namespace {

void checkRect(PlaneView source, Rect sourceRect) {
    if (source.width <= 0 || source.height <= 0) throw std::invalid_argument("cannot scale an empty plane");
    const bool finite = std::isfinite(sourceRect.x) && std::isfinite(sourceRect.y) &&
                        std::isfinite(sourceRect.width) && std::isfinite(sourceRect.height);
    if (!finite || sourceRect.isEmpty())
        throw std::invalid_argument("cannot scale from an empty or unbounded rectangle");
}

// Whole pixels one to one inside the plane: filtering them gives them back.
bool copiesWholePixels(PlaneView source, Rect sourceRect, MutablePlaneView target) {
    return sourceRect.width == target.width && sourceRect.height == target.height &&
           sourceRect.x == std::floor(sourceRect.x) && sourceRect.y == std::floor(sourceRect.y) &&
           sourceRect.x >= 0 && sourceRect.y >= 0 && sourceRect.maxX() <= source.width &&
           sourceRect.maxY() <= source.height;
}

bool hasByteShuffles() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

// One source row sampled across, in 1/256 steps. Each output comes from two
// neighbouring source pixels; eight outputs whose pixels lie within sixteen
// (any enlargement, and reductions down to half) are gathered with byte
// shuffles where the processor has them. The sums are exact either way.
class AcrossFilter {
  public:
    AcrossFilter(const std::vector<BilinearSample>& samples, int sourceWidth) : samples_(samples) {
        if (!hasByteShuffles()) return;
        const size_t blocks = samples.size() / 8;
        blocks_.resize(blocks);
        for (size_t b = 0; b < blocks; ++b) {
            Block& block = blocks_[b];
            const BilinearSample* s = &samples[b * 8];
            const int base = s[0].first;
            const bool near =
                base + 16 <= sourceWidth && std::all_of(s, s + 8, [&](const BilinearSample& k) {
                    return k.first >= base && k.second >= base && k.first < base + 16 && k.second < base + 16;
                });
            if (!near) continue; // sampled one by one
            block.base = base;
            for (int k = 0; k < 8; ++k) {
                // Each byte index fills the low byte of a 16-bit lane; 0x80 clears the high one.
                block.firstBytes[2 * k] = static_cast<uint8_t>(s[k].first - base);
                block.secondBytes[2 * k] = static_cast<uint8_t>(s[k].second - base);
                block.firstBytes[2 * k + 1] = block.secondBytes[2 * k + 1] = 0x80;
                block.keep[k] = static_cast<uint16_t>(256 - s[k].weight);
                block.weight[k] = static_cast<uint16_t>(s[k].weight);
            }
        }
    }

    void run(const uint8_t* in, uint16_t* out) const {
        size_t x = 0;
        if (!blocks_.empty()) x = runBlocks(in, out);
        for (; x < samples_.size(); ++x)
            out[x] = sample(in, samples_[x]);
    }

  private:
    struct alignas(16) Block {
        uint8_t firstBytes[16];
        uint8_t secondBytes[16];
        uint16_t keep[8];
        uint16_t weight[8];
        int base = -1; // none: sampled one by one
    };

    static uint16_t sample(const uint8_t* in, const BilinearSample& s) {
        return static_cast<uint16_t>(in[s.first] * (256 - s.weight) + in[s.second] * s.weight);
    }

#if defined(__x86_64__) && defined(__GNUC__)
    // The whole blocks; returns the outputs done.
    __attribute__((target("ssse3"))) size_t runBlocks(const uint8_t* in, uint16_t* out) const {
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const Block& block = blocks_[b];
            uint16_t* to = out + b * 8;
            if (block.base < 0) {
                for (size_t k = 0; k < 8; ++k)
                    to[k] = sample(in, samples_[b * 8 + k]);
                continue;
            }
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + block.base));
            const __m128i first =
                _mm_shuffle_epi8(pixels, _mm_load_si128(reinterpret_cast<const __m128i*>(block.firstBytes)));
            const __m128i second =
                _mm_shuffle_epi8(pixels, _mm_load_si128(reinterpret_cast<const __m128i*>(block.secondBytes)));
            // At most 255 × 256 in all: the low 16 bits of each product are the whole of it.
            const __m128i sum = _mm_add_epi16(
                _mm_mullo_epi16(first, _mm_load_si128(reinterpret_cast<const __m128i*>(block.keep))),
                _mm_mullo_epi16(second, _mm_load_si128(reinterpret_cast<const __m128i*>(block.weight))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), sum);
        }
        return blocks_.size() * 8;
    }
#else
    size_t runBlocks(const uint8_t*, uint16_t*) const {
        return 0;
    }
#endif

    const std::vector<BilinearSample>& samples_;
    std::vector<Block> blocks_;
};

// One output row between two filtered source rows, `w` (0…256) the share of
// the second: (a × (256 − w) + b × w) / 65536, rounded.
void downRow(const uint16_t* a, const uint16_t* b, uint32_t w, uint8_t* out, int width) {
    const uint32_t keep = 256 - w;
    int x = 0;
#if defined(__SSE2__)
    // Pairs multiplied and added as signed 16-bit: flipping the top bit takes
    // 32768 from each value, so 32768 × 256 comes back with the rounding.
    const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(keep | (w << 16)));
    const __m128i offset = _mm_set1_epi32(32768 * 256 + 32768);
    const auto half = [&](__m128i pairs) {
        return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), offset), 16);
    };
    for (; x + 16 <= width; x += 16) {
        __m128i bytes[2];
        for (int i = 0; i < 2; ++i) {
            const __m128i top =
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x + 8 * i)), flip);
            const __m128i bottom =
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x + 8 * i)), flip);
            bytes[i] =
                _mm_packs_epi32(half(_mm_unpacklo_epi16(top, bottom)), half(_mm_unpackhi_epi16(top, bottom)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(bytes[0], bytes[1]));
    }
#endif
    for (; x < width; ++x)
        out[x] = static_cast<uint8_t>((a[x] * keep + b[x] * w + 32768) >> 16);
}

#if defined(__SSE2__)
// The low 32 bits of eight positions from `start` in steps of `step`, as two
// vectors of four: they hold all a run needs of its positions.
inline void runWords(int64_t start, int64_t step, __m128i& first, __m128i& second) {
    const auto word = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    first = _mm_add_epi32(_mm_set1_epi32(word(start)),
                          _mm_setr_epi32(0, word(step), word(2 * step), word(3 * step)));
    second = _mm_add_epi32(first, _mm_set1_epi32(word(4 * step)));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The bytes of sixteen from `at` that `picks` names.
__attribute__((target("ssse3"), always_inline)) inline __m128i pickPairs(const uint8_t* at, __m128i picks) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), picks);
}

// Where the processor has byte shuffles, the pixel pairs of a run whose
// samples lie within sixteen pixels side by side and in two rows, or three
// past a step to the next: picked from a load of each row, not gathered one
// by one. False, with nothing written, when the run spreads wider or needs
// pixels past the plane's edge. Pairs as in turnedRun.
__attribute__((target("ssse3"))) bool pairsFromRows(const uint8_t* pixels, std::ptrdiff_t stride,
                                                    int64_t lastX, int64_t lastY, int64_t sx, int64_t sy,
                                                    int64_t stepX, int64_t stepY, __m128i& above,
                                                    __m128i& below) {
    const int64_t endX = sx + 7 * stepX, endY = sy + 7 * stepY;
    const int64_t left = std::min(sx, endX) >> 16, right = std::max(sx, endX) >> 16;
    const int64_t top = std::min(sy, endY) >> 16, bottom = std::max(sy, endY) >> 16;
    // Sixteen bytes from `base` are loaded: all inside the row.
    const int64_t base = std::min(left, lastX + 1 - 16);
    if (left < 0 || top < 0 || right >= lastX || bottom >= lastY || base < 0 || right - base > 14 ||
        bottom - top > 1)
        return false;
    // Each word of the shuffle picks a pixel (low byte) and its right neighbour.
    __m128i first, second;
    runWords(sx - (base << 16), stepX, first, second);
    const __m128i columns = _mm_packs_epi32(_mm_srai_epi32(first, 16), _mm_srai_epi32(second, 16));
    const __m128i picks = _mm_add_epi16(_mm_mullo_epi16(columns, _mm_set1_epi16(257)), _mm_set1_epi16(256));
    const uint8_t* row = pixels + top * stride + base;
    // The next output row reads about a row lower: fetched ahead, as rows
    // read in steps along a slant are not foreseen by the processor.
    _mm_prefetch(reinterpret_cast<const char*>(row + 2 * stride), _MM_HINT_T0);
    above = pickPairs(row, picks);
    below = pickPairs(row + stride, picks);
    if (bottom == top) return true;
    // Runs past the step read one row lower.
    runWords(sy - (top << 16), stepY, first, second);
    const __m128i lower = _mm_cmpgt_epi16(
        _mm_packs_epi32(_mm_srai_epi32(first, 16), _mm_srai_epi32(second, 16)), _mm_setzero_si128());
    const __m128i third = pickPairs(row + 2 * stride, picks);
    above = _mm_or_si128(_mm_and_si128(lower, below), _mm_andnot_si128(lower, above));
    below = _mm_or_si128(_mm_and_si128(lower, third), _mm_andnot_si128(lower, below));
    return true;
}
#endif

// Eight samples along a turned row, from (sx, sy) in steps of (stepX, stepY),
// with the arithmetic of the plain loop in scalePlaneTurned(); false, with
// nothing written, when one of them needs pixels past the plane's edge.
bool turnedRun(const uint8_t* pixels, std::ptrdiff_t stride, int64_t lastX, int64_t lastY, int64_t sx,
               int64_t sy, int64_t stepX, int64_t stepY, uint8_t* out) {
    // Each lane holds a pixel and its right neighbour, for the row above and the row below.
    __m128i above = _mm_setzero_si128(), below = _mm_setzero_si128();
#if defined(__x86_64__) && defined(__GNUC__)
    if (!hasByteShuffles() ||
        !pairsFromRows(pixels, stride, lastX, lastY, sx, sy, stepX, stepY, above, below))
#endif
    {
        // Filled from the top lane down, each shifted up a lane as the next comes in.
        int64_t px = sx + 7 * stepX, py = sy + 7 * stepY;
        for (int k = 7; k >= 0; --k, px -= stepX, py -= stepY) {
            const int64_t fx = px >> 16, fy = py >> 16;
            if (static_cast<uint64_t>(fx) >= static_cast<uint64_t>(lastX) ||
                static_cast<uint64_t>(fy) >= static_cast<uint64_t>(lastY))
                return false;
            const uint8_t* p = pixels + fy * stride + fx;
            uint16_t pair[2];
            std::memcpy(&pair[0], p, 2);
            std::memcpy(&pair[1], p + stride, 2);
            above = _mm_insert_epi16(_mm_slli_si128(above, 2), pair[0], 0);
            below = _mm_insert_epi16(_mm_slli_si128(below, 2), pair[1], 0);
        }
    }
    // The fractions, bits 8 to 15 of each position, which the low 32 bits of the sums hold.
    const auto fractions = [](int64_t start, int64_t step) {
        __m128i first, second;
        runWords(start, step, first, second);
        const __m128i mask = _mm_set1_epi32(0xff);
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(first, 8), mask),
                               _mm_and_si128(_mm_srli_epi32(second, 8), mask));
    };
    const __m128i tx = fractions(sx, stepX), ty = fractions(sy, stepY);
    const __m128i full = _mm_set1_epi16(256), lowByte = _mm_set1_epi16(0xff);
    const __m128i keepX = _mm_sub_epi16(full, tx);
    const auto across = [&](__m128i pairs) {
        return _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(pairs, lowByte), keepX),
                             _mm_mullo_epi16(_mm_srli_epi16(pairs, 8), tx));
    };
    // As in downRow: signed pairs with the top bit flipped, 32768 × 256 added back with the rounding.
    const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i top = _mm_xor_si128(across(above), flip), bottom = _mm_xor_si128(across(below), flip);
    const __m128i keepY = _mm_sub_epi16(full, ty);
    const __m128i offset = _mm_set1_epi32(32768 * 256 + 32768);
    const __m128i low = _mm_srli_epi32(
        _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(top, bottom), _mm_unpacklo_epi16(keepY, ty)), offset),
        16);
    const __m128i high = _mm_srli_epi32(
        _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(top, bottom), _mm_unpackhi_epi16(keepY, ty)), offset),
        16);
    const __m128i words = _mm_packs_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
    return true;
}
#endif

} // namespace

void scalePlane(PlaneView source, Rect sourceRect, MutablePlaneView target) {
    if (target.width <= 0 || target.height <= 0) return;
    checkRect(source, sourceRect);
    if (copiesWholePixels(source, sourceRect, target)) {
        const int left = static_cast<int>(sourceRect.x), top = static_cast<int>(sourceRect.y);
        for (int y = 0; y < target.height; ++y)
            std::memcpy(target.row(y), source.row(top + y) + left, static_cast<size_t>(target.width));
        return;
    }
    const auto samplesAcross = bilinearSamples(source.width, sourceRect.x, sourceRect.width, target.width);
    const auto down = bilinearSamples(source.height, sourceRect.y, sourceRect.height, target.height);
    const AcrossFilter across(samplesAcross, source.width);
    forEachRowBand(target.height, target.width / 4, [&](int y0, int y1) {
        // The two filtered source rows the output row falls between, reused while it does.
        std::vector<uint16_t> rows[2] = {std::vector<uint16_t>(static_cast<size_t>(target.width)),
                                         std::vector<uint16_t>(static_cast<size_t>(target.width))};
        int held[2] = {-1, -1};
        for (int y = y0; y < y1; ++y) {
            const BilinearSample& s = down[y];
            if (held[0] != s.first) {
                if (held[1] == s.first) {
                    std::swap(rows[0], rows[1]);
                    std::swap(held[0], held[1]);
                } else {
                    across.run(source.row(s.first), rows[0].data());
                    held[0] = s.first;
                }
            }
            if (held[1] != s.second) {
                across.run(source.row(s.second), rows[1].data());
                held[1] = s.second;
            }
            downRow(rows[0].data(), rows[1].data(), s.weight, target.row(y), target.width);
        }
    });
}

void scalePlaneTurned(PlaneView source, Rect sourceRect, MutablePlaneView target, double degrees,
                      double zoom) {
    if (target.width <= 0 || target.height <= 0) return;
    checkRect(source, sourceRect);
    const TurnedMapping mapping(sourceRect, target.width, target.height, degrees, zoom);
    const int64_t stepX = mapping.step.x, stepY = mapping.step.y;
    const int64_t lastX = source.width - 1, lastY = source.height - 1;
    // Locals, so that the byte stores below cannot alias them.
    const uint8_t* const pixels = source.data;
    const std::ptrdiff_t stride = source.stride;
    const int width = target.width;
    // One sample, its four pixels clamped to the plane.
    const auto sample = [&](int64_t sx, int64_t sy) {
        const int64_t fx = sx >> 16, fy = sy >> 16;
        const uint32_t tx = static_cast<uint32_t>((sx >> 8) & 0xff),
                       ty = static_cast<uint32_t>((sy >> 8) & 0xff);
        const int x0 = static_cast<int>(std::clamp<int64_t>(fx, 0, lastX));
        const int x1 = static_cast<int>(std::clamp<int64_t>(fx + 1, 0, lastX));
        const uint8_t* r0 = pixels + std::clamp<int64_t>(fy, 0, lastY) * stride;
        const uint8_t* r1 = pixels + std::clamp<int64_t>(fy + 1, 0, lastY) * stride;
        const uint32_t top = r0[x0] * (256 - tx) + r0[x1] * tx;
        const uint32_t bottom = r1[x0] * (256 - tx) + r1[x1] * tx;
        return static_cast<uint8_t>((top * (256 - ty) + bottom * ty + 32768) >> 16);
    };
    forEachRowBand(target.height, target.width, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* out = target.row(y);
            const TurnedMapping::Position start = mapping.rowStart(y);
            int64_t sx = start.x, sy = start.y;
            int x = 0;
#if defined(__SSE2__)
            for (; x + 8 <= width; x += 8, sx += 8 * stepX, sy += 8 * stepY)
                if (!turnedRun(pixels, stride, lastX, lastY, sx, sy, stepX, stepY, out + x))
                    for (int k = 0; k < 8; ++k)
                        out[x + k] = sample(sx + k * stepX, sy + k * stepY);
#endif
            for (; x < width; ++x, sx += stepX, sy += stepY)
                out[x] = sample(sx, sy);
        }
    });
}

} // namespace vexa::image
