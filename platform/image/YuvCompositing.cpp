#include "platform/image/YuvCompositing.h"

#include "platform/image/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexa::image {
namespace {

// The BT.709 limited-range coefficients of convertToYuv420BT709, in 16.16 fixed point.
constexpr int32_t yR = 11966, yG = 40255, yB = 4064;
constexpr int32_t uR = -6596, uG = -22189, uB = 28785;
constexpr int32_t vR = 28785, vG = -26145, vB = -2640;
// 16 × 65536 / 255 and 128 × 65536 / 255: what one step of alpha adds of the offsets.
constexpr int32_t lumaOffsetPerAlpha = 4112, chromaOffsetPerAlpha = 32897;

inline uint32_t div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

inline uint8_t toByte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// A source pixel with opacity applied; clear outside the source.
struct Pixel {
    uint32_t b = 0, g = 0, r = 0, a = 0;
};

void blendLuma(const Pixel& p, uint8_t& luma) {
    if (p.a == 0) return;
    const int32_t own =
        (yR * static_cast<int32_t>(p.r) + yG * static_cast<int32_t>(p.g) + yB * static_cast<int32_t>(p.b) +
         lumaOffsetPerAlpha * static_cast<int32_t>(p.a) + 32768) >>
        16;
    luma = toByte(own + static_cast<int32_t>(div255(luma * (255 - p.a))));
}

// One chroma sample under the sums of its four pixels, kept as the 4:2:0
// conversion keeps them: 16 fraction bits and a division by 4. What shows of
// the chroma below is (1020 − alphas) / 1020 of it, 257 / 2^18 per step.
void blendChroma(int32_t r, int32_t g, int32_t b, int32_t alphas, uint8_t& u, uint8_t& v) {
    const int32_t keep = (1020 - alphas) * 257;
    u = toByte((uR * r + uG * g + uB * b + chromaOffsetPerAlpha * alphas + u * keep + (1 << 17)) >> 18);
    v = toByte((vR * r + vG * g + vB * b + chromaOffsetPerAlpha * alphas + v * keep + (1 << 17)) >> 18);
}

#if defined(__SSE2__)
// Four 2 × 2 blocks (eight pixels of two rows, four chroma samples) laid at
// once, with the arithmetic of blendLuma() and blendChroma() to the last bit.
// `top` and `bottom` are the source pixels, `o` the opacity (0…255).
class FourBlocks {
  public:
    explicit FourBlocks(uint32_t o) : o_(o) {}

    void lay(const uint8_t* top, const uint8_t* bottom, uint8_t* yTop, uint8_t* yBottom, uint8_t* u,
             uint8_t* v) const {
        __m128i rows[2][2] = {{load(top), load(top + 16)}, {load(bottom), load(bottom + 16)}};
        const __m128i any =
            _mm_or_si128(_mm_or_si128(rows[0][0], rows[0][1]), _mm_or_si128(rows[1][0], rows[1][1]));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero())) == 0xFFFF) return; // all clear
        // Sums of each 2 × 2 block's channels, as 16-bit B, G, R, A per block.
        __m128i blocks[4];
        for (int half = 0; half < 2; ++half) {
            const __m128i lowTop = _mm_unpacklo_epi8(rows[0][half], zero()),
                          highTop = _mm_unpackhi_epi8(rows[0][half], zero());
            const __m128i lowBottom = _mm_unpacklo_epi8(rows[1][half], zero()),
                          highBottom = _mm_unpackhi_epi8(rows[1][half], zero());
            const __m128i low = _mm_add_epi16(lowTop, lowBottom), high = _mm_add_epi16(highTop, highBottom);
            blocks[half * 2] = _mm_add_epi16(low, _mm_srli_si128(low, 8));
            blocks[half * 2 + 1] = _mm_add_epi16(high, _mm_srli_si128(high, 8));
        }
        layLuma(rows[0], yTop);
        layLuma(rows[1], yBottom);
        alignas(16) uint16_t sums[4][8];
        for (int i = 0; i < 4; ++i)
            _mm_store_si128(reinterpret_cast<__m128i*>(sums[i]), blocks[i]);
        for (int i = 0; i < 4; ++i) {
            const uint16_t* s = sums[i];
            if (s[3] != 0) blendChroma(s[2], s[1], s[0], s[3], u[i], v[i]);
        }
    }

  private:
    static __m128i zero() { return _mm_setzero_si128(); }

    // Four source pixels, cleared where their alpha is 0 and scaled by the opacity.
    __m128i load(const uint8_t* s) const {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i clear =
            _mm_cmpeq_epi32(_mm_and_si128(pixels, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u))), zero());
        pixels = _mm_andnot_si128(clear, pixels);
        if (o_ == 255) return pixels;
        return _mm_packus_epi16(scaled(_mm_unpacklo_epi8(pixels, zero())),
                                scaled(_mm_unpackhi_epi8(pixels, zero())));
    }

    // 16-bit channels times the opacity, divided by 255 as div255() does.
    __m128i scaled(__m128i channels) const {
        const __m128i v = _mm_add_epi16(_mm_mullo_epi16(channels, _mm_set1_epi16(static_cast<int16_t>(o_))),
                                        _mm_set1_epi16(128));
        return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    }

    // The unrounded luma of two pixels (16-bit B, G, R, A each) in 32-bit lanes 0 and 2.
    static __m128i ownLuma(__m128i two) {
        // Multiplied as signed 16-bit pairs, G's coefficient less 65536; the
        // G × 65536 left out is the pair's upper half.
        const __m128i products =
            _mm_madd_epi16(two, _mm_setr_epi16(yB, static_cast<int16_t>(yG - 65536), yR, lumaOffsetPerAlpha,
                                               yB, static_cast<int16_t>(yG - 65536), yR, lumaOffsetPerAlpha));
        const __m128i green = _mm_and_si128(
            two, _mm_setr_epi32(static_cast<int32_t>(0xFFFF0000u), 0, static_cast<int32_t>(0xFFFF0000u), 0));
        const __m128i halves = _mm_add_epi32(products, green);
        return _mm_srli_epi32(
            _mm_add_epi32(_mm_add_epi32(halves, _mm_srli_epi64(halves, 32)), _mm_set1_epi32(32768)), 16);
    }

    // Four pixels' luma, in the low 32-bit lanes.
    static __m128i ownLuma4(__m128i four) {
        const __m128i low = _mm_shuffle_epi32(ownLuma(_mm_unpacklo_epi8(four, zero())), 0b1000);
        const __m128i high = _mm_shuffle_epi32(ownLuma(_mm_unpackhi_epi8(four, zero())), 0b1000);
        return _mm_unpacklo_epi64(low, high);
    }

    static void layLuma(const __m128i (&pixels)[2], uint8_t* luma) {
        const __m128i own = _mm_packs_epi32(ownLuma4(pixels[0]), ownLuma4(pixels[1]));
        const __m128i alpha = _mm_packs_epi32(_mm_srli_epi32(pixels[0], 24), _mm_srli_epi32(pixels[1], 24));
        const __m128i below =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma)), zero());
        const __m128i shown = _mm_add_epi16(_mm_mullo_epi16(below, _mm_sub_epi16(_mm_set1_epi16(255), alpha)),
                                            _mm_set1_epi16(128));
        const __m128i kept = _mm_srli_epi16(_mm_add_epi16(shown, _mm_srli_epi16(shown, 8)), 8);
        const __m128i clear = _mm_cmpeq_epi16(alpha, zero());
        const __m128i laid =
            _mm_or_si128(_mm_and_si128(clear, below), _mm_andnot_si128(clear, _mm_add_epi16(own, kept)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(luma), _mm_packus_epi16(laid, laid));
    }

    uint32_t o_;
};
#endif

} // namespace

void sourceOver(Yuv420Image& target, ImageView source, int x, int y, double opacity) {
    const PixelRect placed =
        PixelRect{x, y, source.width, source.height}.intersection({0, 0, target.width(), target.height()});
    if (placed.isEmpty() || source.isEmpty()) return;
    const double clamped = opacity > 0 ? std::min(opacity, 1.0) : 0.0;
    const uint32_t o = static_cast<uint32_t>(std::lround(clamped * 255));
    if (o == 0) return;
    const Yuv420Planes& planes = target.planes();
    // The source row behind picture row `py`, none where the source does not reach.
    const auto sourceRow = [&](int py) -> const uint8_t* {
        return py >= placed.y && py < placed.y + placed.height ? source.row(py - y) : nullptr;
    };
    const auto fetch = [&](const uint8_t* row, int px) {
        if (!row || px < placed.x || px >= placed.x + placed.width) return Pixel{};
        const uint8_t* s = row + (px - x) * 4;
        if (s[3] == 0) return Pixel{};
        if (o == 255) return Pixel{s[0], s[1], s[2], s[3]};
        return Pixel{div255(s[0] * o), div255(s[1] * o), div255(s[2] * o), div255(s[3] * o)};
    };
    // Whether both pixels of a pair are clear, read as one word.
    const auto clearPair = [](const uint8_t* s) {
        uint64_t pair;
        std::memcpy(&pair, s, sizeof pair);
        return (pair & 0xFF000000FF000000u) == 0;
    };
    const int cx0 = placed.x / 2, cx1 = (placed.x + placed.width + 1) / 2;
    const int cy0 = placed.y / 2, cy1 = (placed.y + placed.height + 1) / 2;
    // Chroma columns whose two pixels both lie inside the source and the picture.
    const int inner0 = (placed.x + 1) / 2,
              inner1 = std::min((placed.x + placed.width) / 2, target.width() / 2);
#if defined(__SSE2__)
    const FourBlocks blocks(o);
#endif
    forEachRowBand(cy1 - cy0, static_cast<int64_t>(cx1 - cx0) * 8, [&](int b0, int b1) {
        for (int cy = cy0 + b0; cy < cy0 + b1; ++cy) {
            const int top = cy * 2, bottom = std::min(cy * 2 + 1, target.height() - 1);
            const uint8_t* sTop = sourceRow(top);
            const uint8_t* sBottom = sourceRow(bottom);
            uint8_t* yTop = planes.y + top * planes.yStride;
            uint8_t* yBottom = planes.y + bottom * planes.yStride;
            uint8_t* u = planes.u + cy * planes.uStride;
            uint8_t* v = planes.v + cy * planes.vStride;
            const bool bothRows = sTop && sBottom && bottom != top;
            for (int cx = cx0; cx < cx1; ++cx) {
                const int left = cx * 2, right = std::min(cx * 2 + 1, target.width() - 1);
#if defined(__SSE2__)
                // Runs of four samples with both rows inside go eight pixels at a time.
                if (bothRows && cx >= inner0 && cx + 4 <= inner1) {
                    blocks.lay(sTop + (left - x) * 4, sBottom + (left - x) * 4, yTop + left, yBottom + left,
                               u + cx, v + cx);
                    cx += 3;
                    continue;
                }
#endif
                // Clear parts of widgets cost two reads per four pixels.
                if (cx >= inner0 && cx < inner1 && (!sTop || clearPair(sTop + (left - x) * 4)) &&
                    (!sBottom || clearPair(sBottom + (left - x) * 4)))
                    continue;
                const Pixel p[4] = {fetch(sTop, left), fetch(sTop, right), fetch(sBottom, left),
                                    fetch(sBottom, right)};
                const int32_t alphas = static_cast<int32_t>(p[0].a + p[1].a + p[2].a + p[3].a);
                if (alphas == 0) continue;
                blendLuma(p[0], yTop[left]);
                if (right != left) blendLuma(p[1], yTop[right]);
                if (bottom != top) {
                    blendLuma(p[2], yBottom[left]);
                    if (right != left) blendLuma(p[3], yBottom[right]);
                }
                blendChroma(static_cast<int32_t>(p[0].r + p[1].r + p[2].r + p[3].r),
                            static_cast<int32_t>(p[0].g + p[1].g + p[2].g + p[3].g),
                            static_cast<int32_t>(p[0].b + p[1].b + p[2].b + p[3].b), alphas, u[cx], v[cx]);
            }
        }
    });
}

void fadeTowardsBlack(Yuv420Image& target, PixelRect area, double amount) {
    const int t = static_cast<int>(std::lround(std::clamp(amount, 0.0, 1.0) * 256));
    area = area.intersection({0, 0, target.width(), target.height()});
    if (t == 0 || area.isEmpty()) return;
    const Yuv420Planes& planes = target.planes();
    const int keep = 256 - t;
    for (int y = area.y; y < area.y + area.height; ++y) {
        uint8_t* luma = planes.y + y * planes.yStride;
        for (int x = area.x; x < area.x + area.width; ++x)
            luma[x] = toByte(16 + (((luma[x] - 16) * keep + 128) >> 8));
    }
    // Each sample averages four pixels, the last column or row counted twice
    // on a picture of odd size: those inside `area` take it towards grey.
    const auto inside = [](int at, int from, int count) { return at >= from && at < from + count; };
    const int cx0 = area.x / 2, cx1 = (area.x + area.width + 1) / 2;
    const int cy0 = area.y / 2, cy1 = (area.y + area.height + 1) / 2;
    for (int cy = cy0; cy < cy1; ++cy) {
        const int rows = inside(cy * 2, area.y, area.height) +
                         inside(std::min(cy * 2 + 1, target.height() - 1), area.y, area.height);
        uint8_t* u = planes.u + cy * planes.uStride;
        uint8_t* v = planes.v + cy * planes.vStride;
        for (int cx = cx0; cx < cx1; ++cx) {
            const int columns = inside(cx * 2, area.x, area.width) +
                                inside(std::min(cx * 2 + 1, target.width() - 1), area.x, area.width);
            const int kept = 1024 - t * rows * columns;
            u[cx] = toByte(128 + (((u[cx] - 128) * kept + 512) >> 10));
            v[cx] = toByte(128 + (((v[cx] - 128) * kept + 512) >> 10));
        }
    }
}

} // namespace vexa::image
