#include "platform/image/Scaling.h"

#include "platform/image/BilinearSamples.h"
#include "platform/image/BoxReduction.h"
#include "platform/image/PixelBlend.h"
#include "platform/image/PixelPairsAvx2.h"
#include "platform/image/RowBands.h"
#include "platform/image/TurnedMapping.h"
#include "platform/image/VectorChoice.h"
#include "platform/image/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace vexa::image {
namespace {

constexpr double lanczosLobes = 3.0;

double lanczos(double x) {
    x = std::abs(x);
    if (x < 1e-9) return 1.0;
    if (x >= lanczosLobes) return 0.0;
    const double px = std::numbers::pi * x;
    return lanczosLobes * std::sin(px) * std::sin(px / lanczosLobes) / (px * px);
}

// For each output position, the source positions it reads and their weights
// (normalised to sum 1, so a constant picture stays constant). Positions past
// the edges are clamped to it.
struct Taps {
    int count = 0; // taps per output position
    std::vector<int> index;
    std::vector<float> weight;
};

// The stretch [start, start + length) of source pixels that the target's
// pixels cover along one axis.
struct Span {
    double start;
    double length;
};

// Lanczos at any ratio.
Taps makeTaps(int sourceSize, Span span, int targetSize) {
    const double ratio = static_cast<double>(targetSize) / span.length;
    const double stretch = std::min(ratio, 1.0); // the kernel widens when shrinking
    // The radius (in source pixels) beyond which a source pixel's weight is zero.
    const double radius = lanczosLobes / stretch;
    const auto kernel = [stretch](double offset) { return lanczos(offset * stretch); };
    Taps taps;
    // Nonzero taps lie strictly inside (centre − radius, centre + radius).
    taps.count = std::max(1, static_cast<int>(std::ceil(2 * radius - 1e-9)));
    taps.index.resize(static_cast<size_t>(targetSize) * taps.count);
    taps.weight.resize(taps.index.size());
    std::vector<double> w(taps.count);
    for (int i = 0; i < targetSize; ++i) {
        // Held near the source, where every tap clamps to an edge pixel anyway.
        const double centre =
            std::clamp(span.start + (i + 0.5) / ratio - 0.5, -radius - 1, sourceSize + radius);
        const int first = static_cast<int>(std::floor(centre - radius)) + 1;
        double sum = 0;
        for (int k = 0; k < taps.count; ++k)
            sum += w[k] = kernel(first + k - centre);
        for (int k = 0; k < taps.count; ++k) {
            const size_t at = static_cast<size_t>(i) * taps.count + k;
            taps.index[at] = std::clamp(first + k, 0, sourceSize - 1);
            taps.weight[at] = static_cast<float>(sum > 0 ? w[k] / sum : (k == 0 ? 1.0 : 0.0));
        }
    }
    return taps;
}

inline uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

void filterRow(const uint8_t* in, const Taps& across, int width, float* out) {
    for (int x = 0; x < width; ++x) {
        const int* index = across.index.data() + static_cast<size_t>(x) * across.count;
        const float* weight = across.weight.data() + static_cast<size_t>(x) * across.count;
        float acc[4] = {0, 0, 0, 0};
        for (int k = 0; k < across.count; ++k) {
            const uint8_t* p = in + index[k] * 4;
            for (int c = 0; c < 4; ++c)
                acc[c] += weight[k] * p[c];
        }
        for (int c = 0; c < 4; ++c)
            out[x * 4 + c] = acc[c];
    }
}

void lanczosScale(ImageView source, Span x, Span y, MutableImageView target) {
    const Taps across = makeTaps(source.width, x, target.width);
    const Taps down = makeTaps(source.height, y, target.height);
    const size_t rowFloats = static_cast<size_t>(target.width) * 4;
    // Output rows go in small chunks: each chunk filters across only the source
    // rows it reads, which keeps memory small for big photos.
    constexpr int chunkRows = 32;
    forEachRowBand(
        target.height, static_cast<int64_t>(target.width) * (down.count + across.count), [&](int y0, int y1) {
            std::vector<float> acrossRows;
            std::vector<float> acc(rowFloats);
            for (int chunk = y0; chunk < y1; chunk += chunkRows) {
                const int chunkEnd = std::min(chunk + chunkRows, y1);
                const auto first = down.index.begin() + static_cast<ptrdiff_t>(chunk) * down.count;
                const auto last = down.index.begin() + static_cast<ptrdiff_t>(chunkEnd) * down.count;
                const auto [lowest, highest] = std::minmax_element(first, last);
                const int low = *lowest;
                const int rows = *highest - low + 1;
                acrossRows.resize(rowFloats * rows);
                for (int r = 0; r < rows; ++r)
                    filterRow(source.row(low + r), across, target.width, acrossRows.data() + rowFloats * r);
                for (int y = chunk; y < chunkEnd; ++y) {
                    std::fill(acc.begin(), acc.end(), 0.0f);
                    const int* index = down.index.data() + static_cast<size_t>(y) * down.count;
                    const float* weight = down.weight.data() + static_cast<size_t>(y) * down.count;
                    for (int k = 0; k < down.count; ++k) {
                        const float* in = acrossRows.data() + rowFloats * (index[k] - low);
                        const float w = weight[k];
                        for (size_t i = 0; i < rowFloats; ++i)
                            acc[i] += w * in[i];
                    }
                    uint8_t* out = target.row(y);
                    for (int x = 0; x < target.width; ++x) {
                        const uint8_t a = toByte(acc[x * 4 + 3]);
                        for (int c = 0; c < 3; ++c)
                            out[x * 4 + c] = std::min(toByte(acc[x * 4 + c]), a);
                        out[x * 4 + 3] = a;
                    }
                }
            }
        });
}

// Bilinear sampling in 8-bit fixed point, two channels per 32-bit word (each in
// a 16-bit lane, which cannot overflow: 255 × 256 + 128 < 2^16). Each pass
// rounds, so a constant picture stays exactly constant.
using Sample = BilinearSample;

std::vector<Sample> bilinearSamples(int sourceSize, Span span, int targetSize) {
    return image::bilinearSamples(sourceSize, span.start, span.length, targetSize);
}

// Four BGRA pixels around a point mixed in one pass, `tx` and `ty` (0…255)
// its place between them: weights in 1/256 that sum to 256, so no lane
// overflows.
inline uint32_t blend4(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t tx, uint32_t ty) {
    const uint32_t w01 = (tx * (256 - ty)) >> 8, w10 = ((256 - tx) * ty) >> 8, w11 = (tx * ty) >> 8;
    const uint32_t w00 = 256 - w01 - w10 - w11;
    const uint32_t rb = (((p00 & 0xff00ffu) * w00 + (p01 & 0xff00ffu) * w01 + (p10 & 0xff00ffu) * w10 +
                          (p11 & 0xff00ffu) * w11 + 0x800080u) >>
                         8) &
                        0xff00ffu;
    const uint32_t ag = (((p00 >> 8) & 0xff00ffu) * w00 + ((p01 >> 8) & 0xff00ffu) * w01 +
                         ((p10 >> 8) & 0xff00ffu) * w10 + ((p11 >> 8) & 0xff00ffu) * w11 + 0x800080u) &
                        0xff00ff00u;
    return rb | ag;
}

// One source row sampled across as blendPixels mixes. Where the processor
// has AVX2, each block of eight samples whose pixels lie within sixteen of
// each other (any enlargement, and reductions down to half) picks them from
// whole-row loads.
class PixelsAcross {
  public:
    PixelsAcross(std::vector<Sample> samples, int sourceWidth) : samples_(std::move(samples)) {
#if VEXA_PIXEL_PAIRS_AVX2
        if (!avx2Loops()) return;
        blocks_.resize(samples_.size() / 8);
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const Sample* s = &samples_[b * 8];
            int low = s[0].first, high = s[0].second;
            for (int k = 0; k < 8; ++k)
                low = std::min(low, s[k].first), high = std::max(high, s[k].second);
            Block& block = blocks_[b];
            block.wide = high - low > 7;
            // Pixels base…base + reach − 1 are loaded: all inside the row.
            const int reach = block.wide ? 16 : 8;
            const int base = std::min(low, sourceWidth - reach);
            if (base < 0 || high - base >= reach) continue; // sampled one by one
            block.base = base;
            for (int k = 0; k < 8; ++k) {
                block.first[k] = s[k].first - base;
                block.second[k] = s[k].second - base;
                block.weight[k] = static_cast<int32_t>(s[k].weight);
            }
        }
#else
        (void)sourceWidth;
#endif
    }

    size_t size() const {
        return samples_.size();
    }

    void run(const uint8_t* in, uint32_t* out) const {
        size_t x = 0;
#if VEXA_PIXEL_PAIRS_AVX2
        if (!blocks_.empty()) x = runBlocks(in, out);
#endif
        for (; x < samples_.size(); ++x)
            out[x] = sample(in, samples_[x]);
    }

  private:
    static uint32_t sample(const uint8_t* in, const Sample& s) {
        uint32_t p0, p1;
        std::memcpy(&p0, in + s.first * 4, 4);
        std::memcpy(&p1, in + s.second * 4, 4);
        return blendPixels(p0, p1, s.weight);
    }

    std::vector<Sample> samples_;

#if VEXA_PIXEL_PAIRS_AVX2
    struct alignas(32) Block {
        int32_t first[8], second[8], weight[8]; // columns from base
        int base = -1;                          // none: sampled one by one
        bool wide = false;
    };

    // The whole blocks; returns the outputs done.
    __attribute__((target("avx2"))) size_t runBlocks(const uint8_t* in, uint32_t* out) const {
        using namespace avx2;
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const Block& block = blocks_[b];
            uint32_t* to = out + b * 8;
            if (block.base < 0) {
                for (size_t k = 0; k < 8; ++k)
                    to[k] = sample(in, samples_[b * 8 + k]);
                continue;
            }
            const auto column = [](const int32_t* c) { return reinterpret_cast<const __m256i*>(c); };
            const uint8_t* at = in + block.base * 4;
            const __m256i first = pickPixels(at, _mm256_load_si256(column(block.first)), block.wide);
            const __m256i second = pickPixels(at, _mm256_load_si256(column(block.second)), block.wide);
            const __m256i weight = _mm256_load_si256(column(block.weight));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(to),
                _mm256_packus_epi16(mixWords(lowWords(first), lowWords(second), lowSpread(weight)),
                                    mixWords(highWords(first), highWords(second), highSpread(weight))));
        }
        return blocks_.size() * 8;
    }

    std::vector<Block> blocks_;
#endif
};

// Two rows of pixels mixed by `weight` (0...256, the share of `b`).
VEXA_VECTOR_CLONES void blendRows(const uint32_t* a, const uint32_t* b, uint32_t weight,
                                  uint32_t* __restrict out, int width) {
    for (int x = 0; x < width; ++x)
        out[x] = blendPixels(a[x], b[x], weight);
}

void bilinearScale(ImageView source, Span x, Span y, MutableImageView target) {
    const PixelsAcross across(bilinearSamples(source.width, x, target.width), source.width);
    const auto down = bilinearSamples(source.height, y, target.height);
    forEachRowBand(target.height, target.width, [&](int y0, int y1) {
        // The last two filtered source rows, reused while output rows fall between them.
        std::vector<uint32_t> rows[2] = {std::vector<uint32_t>(target.width),
                                         std::vector<uint32_t>(target.width)};
        int held[2] = {-1, -1};
        for (int y = y0; y < y1; ++y) {
            const Sample& s = down[y];
            // Fill the slots so slot 0 holds `first` and slot 1 holds `second`.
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
            blendRows(rows[0].data(), rows[1].data(), s.weight, reinterpret_cast<uint32_t*>(target.row(y)),
                      target.width);
        }
    });
}

} // namespace

void checkScaleSource(ImageView source, Rect sourceRect) {
    if (source.isEmpty()) throw std::invalid_argument("cannot scale an empty image");
    const bool finite = std::isfinite(sourceRect.x) && std::isfinite(sourceRect.y) &&
                        std::isfinite(sourceRect.width) && std::isfinite(sourceRect.height);
    if (!finite || sourceRect.isEmpty())
        throw std::invalid_argument("cannot scale from an empty or unbounded rectangle");
}

void scale(ImageView source, MutableImageView target, ScaleFilter filter) {
    scale(source, Rect{0, 0, static_cast<double>(source.width), static_cast<double>(source.height)}, target,
          filter);
}

void scale(ImageView source, Rect sourceRect, MutableImageView target, ScaleFilter filter) {
    if (target.isEmpty()) return;
    checkScaleSource(source, sourceRect);
    // Whole pixels one to one, inside the source: every filter copies them.
    const Rect sourceBounds{0, 0, static_cast<double>(source.width), static_cast<double>(source.height)};
    if (sourceRect.width == target.width && sourceRect.height == target.height &&
        sourceRect.x == std::floor(sourceRect.x) && sourceRect.y == std::floor(sourceRect.y) &&
        sourceRect.x >= 0 && sourceRect.y >= 0 && sourceRect.maxX() <= sourceBounds.maxX() &&
        sourceRect.maxY() <= sourceBounds.maxY()) {
        const int left = static_cast<int>(sourceRect.x), top = static_cast<int>(sourceRect.y);
        copyPixels(source.cropped({left, top, target.width, target.height}), target);
        return;
    }
    const Span x{sourceRect.x, sourceRect.width}, y{sourceRect.y, sourceRect.height};
    const bool enlarging = target.width >= x.length && target.height >= y.length;
    if (filter == ScaleFilter::bilinear || (filter == ScaleFilter::box && enlarging))
        bilinearScale(source, x, y, target);
    else if (filter == ScaleFilter::box)
        boxReduce(source, sourceRect, target);
    else
        lanczosScale(source, x, y, target);
}

namespace {

// One target pixel of scaleTurned at source position (sx, sy) in 1/65536
// pixel: its four source pixels, clamped to the picture, mixed by blend4.
inline uint32_t turnedPixel(ImageView source, int64_t sx, int64_t sy) {
    const int64_t lastX = source.width - 1, lastY = source.height - 1;
    const int64_t fx = sx >> 16, fy = sy >> 16;
    const uint32_t tx = static_cast<uint32_t>((sx >> 8) & 0xff), ty = static_cast<uint32_t>((sy >> 8) & 0xff);
    if (fx >= 0 && fx < lastX && fy >= 0 && fy < lastY) { // all four inside
        const uint8_t* p = source.row(static_cast<int>(fy)) + fx * 4;
        uint32_t p00, p01, p10, p11;
        std::memcpy(&p00, p, 4);
        std::memcpy(&p01, p + 4, 4);
        std::memcpy(&p10, p + source.stride, 4);
        std::memcpy(&p11, p + source.stride + 4, 4);
        return blend4(p00, p01, p10, p11, tx, ty);
    }
    const int x0 = static_cast<int>(std::clamp<int64_t>(fx, 0, lastX));
    const int x1 = static_cast<int>(std::clamp<int64_t>(fx + 1, 0, lastX));
    const uint8_t* r0 = source.row(static_cast<int>(std::clamp<int64_t>(fy, 0, lastY)));
    const uint8_t* r1 = source.row(static_cast<int>(std::clamp<int64_t>(fy + 1, 0, lastY)));
    uint32_t p00, p01, p10, p11;
    std::memcpy(&p00, r0 + x0 * 4, 4);
    std::memcpy(&p01, r0 + x1 * 4, 4);
    std::memcpy(&p10, r1 + x0 * 4, 4);
    std::memcpy(&p11, r1 + x1 * 4, 4);
    return blend4(p00, p01, p10, p11, tx, ty);
}

#if VEXA_PIXEL_PAIRS_AVX2
// Words of four pixels weighed by word weights that sum to 256, rounded as
// blend4 rounds: the sum stays below 2^16.
__attribute__((target("avx2"), always_inline)) inline __m256i
weighWords(__m256i p00, __m256i p01, __m256i p10, __m256i p11, const __m256i (&w)[4]) {
    const __m256i top = _mm256_add_epi16(_mm256_mullo_epi16(p00, w[0]), _mm256_mullo_epi16(p01, w[1]));
    const __m256i bottom = _mm256_add_epi16(_mm256_mullo_epi16(p10, w[2]), _mm256_mullo_epi16(p11, w[3]));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(top, bottom), _mm256_set1_epi16(128)), 8);
}

// turnedPixel on eight target pixels at a time from x, their weights worked
// out as blend4 works them out. Stops at a group whose source pixels are not
// all inside the picture, or fewer than eight left, and returns where.
__attribute__((target("avx2"))) int turnedInsideAvx2(ImageView source, uint32_t* out, int x, int width,
                                                     int64_t& sx, int64_t& sy, int32_t stepX, int32_t stepY) {
    using namespace avx2;
    const __m256i whole = _mm256_set1_epi32(256);
    const Line line = lineThrough(source.data, source.stride, source.width, source.height, stepX, stepY);
    Group g;
    for (; x + 8 <= width && eightCorners(line, sx, sy, g);
         x += 8, sx += 8 * int64_t{stepX}, sy += 8 * int64_t{stepY}) {
        // Products below 2^16: the low words of 32-bit lanes multiply exactly.
        const __m256i tx = fractions(g.x), ty = fractions(g.y);
        const __m256i w01 = _mm256_srli_epi32(_mm256_mullo_epi16(tx, _mm256_sub_epi32(whole, ty)), 8);
        const __m256i w10 = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_sub_epi32(whole, tx), ty), 8);
        const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi16(tx, ty), 8);
        const __m256i w00 = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_sub_epi32(whole, w01), w10), w11);
        const __m256i low[4] = {lowSpread(w00), lowSpread(w01), lowSpread(w10), lowSpread(w11)};
        const __m256i high[4] = {highSpread(w00), highSpread(w01), highSpread(w10), highSpread(w11)};
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + x),
            _mm256_packus_epi16(weighWords(lowWords(g.topLeft), lowWords(g.topRight), lowWords(g.bottomLeft),
                                           lowWords(g.bottomRight), low),
                                weighWords(highWords(g.topLeft), highWords(g.topRight),
                                           highWords(g.bottomLeft), highWords(g.bottomRight), high)));
    }
    return x;
}
#endif

} // namespace

void scaleTurned(ImageView source, Rect sourceRect, MutableImageView target, double degrees, double zoom) {
    if (target.isEmpty()) return;
    checkScaleSource(source, sourceRect);
    const TurnedMapping mapping(sourceRect, target.width, target.height, degrees, zoom);
    const int64_t stepX = mapping.step.x, stepY = mapping.step.y;
#if VEXA_PIXEL_PAIRS_AVX2
    constexpr int64_t stepLimit = int64_t{1} << 28;
    const bool wide = avx2Loops() && avx2::usable(source.stride, source.width, source.height) &&
                      std::abs(stepX) < stepLimit && std::abs(stepY) < stepLimit;
#endif
    forEachRowBand(target.height, static_cast<int64_t>(target.width) * 4, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(target.row(y));
            const TurnedMapping::Position start = mapping.rowStart(y);
            int64_t sx = start.x, sy = start.y;
            for (int x = 0; x < target.width;) {
#if VEXA_PIXEL_PAIRS_AVX2
                if (wide)
                    x = turnedInsideAvx2(source, out, x, target.width, sx, sy, static_cast<int32_t>(stepX),
                                         static_cast<int32_t>(stepY));
#endif
                for (const int end = std::min(target.width, x + 8); x < end; ++x, sx += stepX, sy += stepY)
                    out[x] = turnedPixel(source, sx, sy);
            }
        }
    });
}

Image scaled(ImageView source, int width, int height, ScaleFilter filter) {
    Image result(width, height);
    scale(source, mutableView(result), filter);
    return result;
}

} // namespace vexa::image
