#include "platform/image/ColorSteps.h"

#include "platform/image/ColorCurves.h"
#include "platform/image/Straightening.h"
#include "platform/image/VectorChoice.h"
#include "platform/image/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vexa::image {

namespace {
// How many times over an error of the tone mask reaches the colour: its gain
// of up to 1.5 stops is steep in the mask.
constexpr double toneMaskWeight = 6;
} // namespace

ColorSteps::ColorSteps(const ColorChain& chain, int width, int height)
    : w_(width), straighten_(chain.straighten) {
    prepareDecoding(chain);
    if (chain.straighten) {
        turn_ = TurnedMapping(Rect{0, 0, double(width), double(height)}, width, height,
                              chain.straighten->degrees, chain.straighten->scale);
    }
    if (const auto& tone = chain.highlightShadow) {
        steps_.push_back({StepKind::highlightShadow, addBlur(std::max(tone->radius, 0.5), toneMaskWeight)});
        recover_ = static_cast<float>(1 - tone->highlights);
        lift_ = static_cast<float>(tone->shadows);
    }
    if (const auto& curve = chain.toneCurve) {
        toneEighths_ = EighthsCurve::of(*curve);
        if (!toneEighths_)
            toneTable_ =
                std::make_unique<Table>(toneSpline(*curve), [](float v) { return v > 1 ? 1.0f : 0.0f; });
        steps_.push_back({StepKind::toneCurve});
    }
    if (const auto& matrix = chain.colorMatrix) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                matrix_[i * 4 + j] = static_cast<float>(matrix->rows[i][j]);
            matrix_[i * 4 + 3] = static_cast<float>(matrix->bias[i]);
        }
        steps_.push_back({StepKind::colorMatrix});
    }
    if (const auto& unsharp = chain.unsharpMask) {
        unsharpAmount_ = static_cast<float>(unsharp->intensity);
        steps_.push_back({StepKind::unsharp, addBlur(unsharp->radius, unsharp->intensity)});
    }
    if (const auto& controls = chain.colorControls) {
        contrast_ = static_cast<float>(controls->contrast);
        saturation_ = static_cast<float>(controls->saturation);
        brightness_ = static_cast<float>(controls->brightness);
        steps_.push_back({StepKind::controls});
    }
    if (const auto& vibrance = chain.vibrance) {
        vibrance_ = static_cast<float>(vibrance->amount);
        steps_.push_back({StepKind::vibrance});
    }
    if (const auto& sharpen = chain.sharpenLuminance) {
        sharpenAmount_ = static_cast<float>(sharpen->sharpness);
        steps_.push_back({StepKind::sharpen, addBlur(sharpen->radius, sharpen->sharpness)});
    }
    if (const auto& vignette = chain.vignette) {
        vignetteInner_ = static_cast<float>(vignette->radius * (1 - vignette->falloff));
        vignettePerSpan_ = static_cast<float>(1 / std::max(vignette->radius * vignette->falloff * 2, 1e-6));
        vignetteIntensity_ = static_cast<float>(vignette->intensity);
        vignetteCentre_ = {static_cast<float>(vignette->center.x), static_cast<float>(vignette->center.y)};
        steps_.push_back({StepKind::vignette});
    }
    composeLinearSteps(chain);
}

void ColorSteps::composeLinearSteps(const ColorChain& chain) {
    const auto linear = [&](size_t i) {
        const StepKind kind = steps_[i].kind;
        return kind == StepKind::colorMatrix || kind == StepKind::unsharp || kind == StepKind::controls;
    };
    size_t first = 0;
    while (first < steps_.size() && !linear(first))
        ++first;
    size_t last = first;
    while (last + 1 < steps_.size() && linear(last + 1))
        ++last;
    if (first >= steps_.size()) return;
    // A highlight and shadow step just before multiplies each pixel by its
    // gain, which the run does first rather than in a pass of its own.
    const bool gained = first > 0 && steps_[first - 1].kind == StepKind::highlightShadow;
    if (last == first && !gained) return;
    // Composed in double, each step's matrix applied to what the steps before made.
    using Rows = std::array<std::array<double, 3>, 3>;
    std::array<std::array<double, 4>, 3> m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    std::array<double, 3> perMask{};
    const auto then = [&](const Rows& rows, const std::array<double, 3>& bias) {
        auto next = m;
        std::array<double, 3> nextMask{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j)
                next[i][j] = rows[i][0] * m[0][j] + rows[i][1] * m[1][j] + rows[i][2] * m[2][j];
            next[i][3] += bias[i];
            nextMask[i] = rows[i][0] * perMask[0] + rows[i][1] * perMask[1] + rows[i][2] * perMask[2];
        }
        m = next;
        perMask = nextMask;
    };
    const std::array<double, 3> luma = {lumaRed, lumaGreen, lumaBlue};
    LinearRun run{first, last, {}, {}, -1, -1};
    if (gained) run.gainStep = static_cast<int>(--run.first);
    for (size_t i = first; i <= last; ++i) {
        Rows rows{};
        switch (steps_[i].kind) {
        case StepKind::colorMatrix:
            then(chain.colorMatrix->rows, chain.colorMatrix->bias);
            break;
        case StepKind::unsharp: {
            // The luma's detail, amount · (luma − blurred), added to each channel.
            const double amount = unsharpAmount_;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    rows[r][c] = (r == c) + amount * luma[c];
            then(rows, {});
            for (double& k : perMask)
                k -= amount;
            run.maskStep = static_cast<int>(i);
            break;
        }
        default: {
            // Towards grey by the saturation, then contrast about mid grey.
            const double contrast = contrast_, saturation = saturation_;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    rows[r][c] = contrast * ((1 - saturation) * luma[c] + saturation * (r == c));
            const double offset = (brightness_ - 0.5) * contrast + 0.5;
            then(rows, {offset, offset, offset});
        }
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            run.m[i * 4 + j] = static_cast<float>(m[i][j]);
        run.perMask[i] = static_cast<float>(perMask[i]);
    }
    linearRun_ = run;
}

namespace {
// A composed matrix `m` on pixels [x0, x1), each pixel first times its
// `gains` when `gained`, `perMask` times its blurred luma added when `masked`.
template <bool gained, bool masked>
[[gnu::always_inline]] inline void
linearPixels(const std::array<float, 12>& m, const std::array<float, 3>& perMask, const float* gains,
             const float* mask, float* __restrict red, float* __restrict green, float* __restrict blue,
             int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
        float r = red[x], g = green[x], b = blue[x];
        if constexpr (gained) r *= gains[x], g *= gains[x], b *= gains[x];
        const float blurred = masked ? mask[x] : 0.0f;
        red[x] = m[0] * r + m[1] * g + m[2] * b + (m[3] + perMask[0] * blurred);
        green[x] = m[4] * r + m[5] * g + m[6] * b + (m[7] + perMask[1] * blurred);
        blue[x] = m[8] * r + m[9] * g + m[10] * b + (m[11] + perMask[2] * blurred);
    }
}
} // namespace

VEXA_VECTOR_CLONES void ColorSteps::linearRun(const float* gains, const float* mask, float* red, float* green,
                                              float* blue, int x0, int x1) const {
    const auto& m = linearRun_->m;
    const auto& w = linearRun_->perMask;
    if (gains && mask)
        linearPixels<true, true>(m, w, gains, mask, red, green, blue, x0, x1);
    else if (gains)
        linearPixels<true, false>(m, w, gains, mask, red, green, blue, x0, x1);
    else if (mask)
        linearPixels<false, true>(m, w, gains, mask, red, green, blue, x0, x1);
    else
        linearPixels<false, false>(m, w, gains, mask, red, green, blue, x0, x1);
}

int ColorSteps::addBlur(double sigma, double weight) {
    LumaBlur blur;
    blur.sigma = sigma;
    blur.factor = reduction(sigma, weight);
    blurs_.push_back(std::move(blur));
    return static_cast<int>(blurs_.size()) - 1;
}

size_t ColorSteps::stepReading(int blur) const {
    size_t i = 0;
    while (steps_[i].blur != blur)
        ++i;
    return i;
}

// Decoding to straight colour 0...1, with the linear-light stage folded
// into one table per channel for opaque pixels.
void ColorSteps::prepareDecoding(const ColorChain& chain) {
    if (const auto& linear = chain.linearLight) {
        gain_.fill(static_cast<float>(std::exp2(linear->exposure)));
        if (linear->neutral) {
            const auto from = whiteOf(*linear->neutral);
            const auto to = whiteOf(linear->target);
            for (int c = 0; c < 3; ++c)
                gain_[c] *= static_cast<float>(to[c] / from[c]);
        }
        linear_ = true;
    }
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v)
            decode_[c][v] = inLinearLight(static_cast<float>(v) * perByte, c);
        // Where both sides of the sRGB curve are on their power part, a gain
        // g in linear light is the line (v + 0.055) · g^(1/2.4) − 0.055.
        const float k = std::pow(gain_[c], 1 / 2.4f);
        LinearLightLine& line = linearLines_[c];
        line = {std::max(0.04045f, linearToSRGB(0.0031308f / gain_[c])), k, 0.055f * k - 0.055f, k * perByte};
        // The table holds the line's own values along it, so a group of
        // bytes on the line may skip the table and give the same floats.
        while (line.fromByte < 256 && static_cast<float>(line.fromByte) * perByte < line.straightFrom)
            ++line.fromByte;
        for (int v = line.fromByte; v < 256; ++v)
            decode_[c][v] = static_cast<float>(v) * line.perByte + line.offset;
    }
}

float ColorSteps::inLinearLight(float v, int channel) const {
    // Beyond 1 kept for the stages below.
    return linear_ ? linearToSRGB(srgbToLinear(v) * gain_[channel]) : v;
}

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

// readBetween's arithmetic on eight values at a time from x; returns where
// fewer than eight are left. The table's two entries are read only for a
// group with a value below the straight part.
__attribute__((target("avx2"))) int readBetweenAvx2(const std::array<float, 256>& table,
                                                    const LinearLightLine& line, float* values, int x,
                                                    int width) {
    const __m256 full = _mm256_set1_ps(255);
    const __m256i last = _mm256_set1_epi32(254);
    const __m256 from = _mm256_set1_ps(line.straightFrom), slope = _mm256_set1_ps(line.slope),
                 offset = _mm256_set1_ps(line.offset);
    for (; x + 8 <= width; x += 8) {
        const __m256 v = _mm256_loadu_ps(values + x);
        __m256 out = _mm256_add_ps(_mm256_mul_ps(v, slope), offset);
        const __m256 below = _mm256_cmp_ps(v, from, _CMP_LT_OQ);
        if (_mm256_movemask_ps(below) != 0) {
            const __m256 at = _mm256_mul_ps(v, full);
            // Held to the table, whatever the other lanes of the group hold.
            const __m256i i =
                _mm256_max_epi32(_mm256_min_epi32(_mm256_cvttps_epi32(at), last), _mm256_setzero_si256());
            // Near black the entries are among the first 32 where the gain
            // is 1 or more, picked from registers rather than gathered.
            const bool first = line.fromByte <= 30, sixteen = line.fromByte <= 15;
            const __m256 low =
                first ? firstEntries(table.data(), i, sixteen) : _mm256_i32gather_ps(table.data(), i, 4);
            const __m256 high = first ? firstEntries(table.data() + 1, i, sixteen)
                                      : _mm256_i32gather_ps(table.data() + 1, i, 4);
            const __m256 share = _mm256_sub_ps(at, _mm256_cvtepi32_ps(i));
            out = _mm256_blendv_ps(out, _mm256_add_ps(low, _mm256_mul_ps(_mm256_sub_ps(high, low), share)),
                                   below);
        }
        _mm256_storeu_ps(values + x, out);
    }
    return x;
}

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
    const bool wide = avx2Loops();
#endif
    for (int x = 0; x < width; ++x) {
#if defined(__x86_64__) && defined(__GNUC__)
        // Runs of opaque pixels eight at a time; the others one by one below.
        if (wide && (x & 7) == 0) {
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
    for (int x = 0; x < w_; ++x) {
        const float a = alpha[x];
        const float scale = a >= 0.5f ? 1 / a : 0.0f;
        red[x] = std::min(red[x] * scale, 1.0f);
        green[x] = std::min(green[x] * scale, 1.0f);
        blue[x] = std::min(blue[x] * scale, 1.0f);
        alpha[x] = std::nearbyint(a);
    }
    if (!linear_) return;
    // Over the sRGB curve's power part a gain in linear light is a straight
    // line, so the byte tables are read with linear interpolation between bytes.
    readBetween(decode_[0], linearLines_[0], red, w_);
    readBetween(decode_[1], linearLines_[1], green, w_);
    readBetween(decode_[2], linearLines_[2], blue, w_);
}

// Premultiplied by the picture's own alpha, rounded.
void ColorSteps::encode(const RowPixels& row, uint8_t* p) const {
    const float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get(), *alpha = row.a.get();
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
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

// Grid `k`'s blurred luma at row y, at full width, into `out`: row y lies
// at ring row (y + ½) / factor + ½, between two rows of the grid or its ring.
VEXA_VECTOR_CLONES const float* ColorSteps::readGrid(const LumaBlur& blur, int y, RowPixels& row,
                                                     float* out) const {
    const int factor = blur.factor;
    if (factor == 1) return blur.cells(y);
    const int ringY = (y + factor / 2) / factor, k = (y + factor / 2) % factor;
    const float ty = (static_cast<float>(k) + 0.5f) / static_cast<float>(factor);
    const float* above = blur.ringRow(ringY - 1);
    const float* below = blur.ringRow(ringY);
    const int count = blur.stride();
    float* between = row.scratch.get();
    for (int x = 0; x < count; ++x)
        between[x] = above[x] + (below[x] - above[x]) * ty;
    if (factor == 4)
        widen<4>(between, count, out, w_);
    else
        widen<2>(between, count, out, w_);
    return out;
}

// Runs steps [from, to) on row y. `localBlurred` is the band's blurred luma
// of this row. Every step runs on a short run of pixels before the next run
// starts, so the run's colour stays in the first-level cache from the first
// step to the last.
VEXA_VECTOR_CLONES void ColorSteps::advance(int y, RowPixels& row, size_t from, size_t to,
                                            const float* localBlurred, const ReducedRow* reduced) const {
    const int w = reduced ? reduced->width : w_;
    // The blurred luma each step reads, a whole row each, made first.
    std::array<const float*, maxSteps> blurred{};
    for (size_t i = from; i < to; ++i) {
        const Step& step = steps_[i];
        if (step.blur < 0) continue;
        const LumaBlur& blur = blurs_[step.blur];
        if (blur.local)
            blurred[i] = localBlurred;
        else if (reduced)
            blurred[i] = reduced->grids[step.blur]->ringRow(reduced->cellRow);
        else
            blurred[i] = readGrid(blur, y, row, row.grids.get() + static_cast<size_t>(step.blur) * w_);
    }
    // The vignette, when it runs, is the last step.
    const VignetteRow edge =
        from < to && steps_[to - 1].kind == StepKind::vignette ? vignetteRow(y) : VignetteRow{};
    constexpr int run = 256;
    for (int x0 = 0; x0 < w; x0 += run) {
        const int x1 = std::min(w, x0 + run);
        float* __restrict red = row.r.get();
        float* __restrict green = row.g.get();
        float* __restrict blue = row.b.get();
        for (size_t i = from; i < to; ++i) {
            if (linearRun_ && i == linearRun_->first && linearRun_->last < to) {
                const int gainStep = linearRun_->gainStep, maskStep = linearRun_->maskStep;
                linearRun(gainStep >= 0 ? blurred[gainStep] : nullptr,
                          maskStep >= 0 ? blurred[maskStep] : nullptr, red, green, blue, x0, x1);
                i = linearRun_->last;
                continue;
            }
            const float* mask = blurred[i];
            switch (steps_[i].kind) {
            case StepKind::highlightShadow:
                if (gainInCurve(i, to)) break; // the curve reads its values times the gain
                // The blur holds the gain itself (see toneGains).
                for (int x = x0; x < x1; ++x) {
                    red[x] *= mask[x];
                    green[x] *= mask[x];
                    blue[x] *= mask[x];
                }
                break;
            case StepKind::toneCurve:
                for (float* channel : {red, green, blue})
                    if (toneEighths_)
                        toneEighths_->applyTo(channel + x0, x1 - x0,
                                              i > from && gainInCurve(i - 1, to) ? blurred[i - 1] + x0
                                                                                 : nullptr);
                    else
                        toneTable_->applyTo(channel + x0, x1 - x0);
                break;
            case StepKind::colorMatrix: {
                const auto& m = matrix_;
                for (int x = x0; x < x1; ++x) {
                    const float r = red[x], g = green[x], b = blue[x];
                    red[x] = m[0] * r + m[1] * g + m[2] * b + m[3];
                    green[x] = m[4] * r + m[5] * g + m[6] * b + m[7];
                    blue[x] = m[8] * r + m[9] * g + m[10] * b + m[11];
                }
                break;
            }
            case StepKind::unsharp:
            case StepKind::sharpen: {
                // What the luma has above its blurred copy, times the amount, added.
                const float amount = steps_[i].kind == StepKind::unsharp ? unsharpAmount_ : sharpenAmount_;
                for (int x = x0; x < x1; ++x) {
                    const float luma = lumaRed * red[x] + lumaGreen * green[x] + lumaBlue * blue[x];
                    const float detail = amount * (luma - mask[x]);
                    red[x] += detail;
                    green[x] += detail;
                    blue[x] += detail;
                }
                break;
            }
            case StepKind::controls: {
                const float contrast = contrast_, saturation = saturation_;
                const float offset = (brightness_ - 0.5f) * contrast + 0.5f;
                for (int x = x0; x < x1; ++x) {
                    const float grey =
                        (lumaRed * red[x] + lumaGreen * green[x] + lumaBlue * blue[x]) * (1 - saturation);
                    red[x] = (grey + saturation * red[x]) * contrast + offset;
                    green[x] = (grey + saturation * green[x]) * contrast + offset;
                    blue[x] = (grey + saturation * blue[x]) * contrast + offset;
                }
                break;
            }
            case StepKind::vibrance: {
                const float amount = vibrance_;
                const bool boost = amount > 0;
                for (int x = x0; x < x1; ++x) {
                    const float r = red[x], g = green[x], b = blue[x];
                    // Never below 0; a NaN here comes of a NaN or infinite
                    // channel, which makes the pixel NaN whatever its factor.
                    const float chroma =
                        std::min(std::max(r, std::max(g, b)) - std::min(r, std::min(g, b)), 1.0f);
                    // Dull colours get the whole amount, fully saturated ones none.
                    const float dull = 1 - chroma;
                    const float factor = 1 + amount * (boost ? dull * dull : dull);
                    const float luma = lumaRed * r + lumaGreen * g + lumaBlue * b;
                    red[x] = luma + factor * (r - luma);
                    green[x] = luma + factor * (g - luma);
                    blue[x] = luma + factor * (b - luma);
                }
                break;
            }
            case StepKind::vignette:
                vignette(edge, red, green, blue, x0, x1);
                break;
            }
        }
    }
}

// Whether the highlight and shadow step i is left to the eight-at-a-time
// tone curve right after it, which multiplies by the gain as it reads.
bool ColorSteps::gainInCurve(size_t i, size_t to) const {
    return toneEighths_ && steps_[i].kind == StepKind::highlightShadow && i + 1 < to &&
           steps_[i + 1].kind == StepKind::toneCurve;
}

// Where row y leaves the vignette's factor 1 (inside its inner radius) and
// where it is at its floor (beyond the outer one), a pixel short of the edge
// on either side so no pixel of the soft edge is taken for either.
ColorSteps::VignetteRow ColorSteps::vignetteRow(int y) const {
    VignetteRow row;
    row.dy = static_cast<float>(y) + 0.5f - vignetteCentre_[1];
    const double centre = static_cast<double>(vignetteCentre_[0]) - 0.5, dy2 = double(row.dy) * row.dy;
    const double inner = vignetteInner_, outer = inner + 1 / static_cast<double>(vignettePerSpan_);
    constexpr int far = std::numeric_limits<int>::max() / 2;
    if (!std::isfinite(centre) || !std::isfinite(dy2) || !std::isfinite(outer)) {
        row.beyondLeft = -far; // no spans: the soft edge's arithmetic everywhere
        row.beyondRight = far;
        return row;
    }
    // A column, held where an int keeps it whatever the figures.
    const auto column = [](double x) { return static_cast<int>(std::clamp(x, double(-far), double(far))); };
    // A falloff beyond 1 leaves no pixel at factor 1.
    if (inner > 0 && dy2 < inner * inner) {
        const double reach = std::sqrt(inner * inner - dy2);
        row.insideFrom = column(std::floor(centre - reach) + 2);
        row.insideTo = column(std::ceil(centre + reach) - 1);
    }
    if (dy2 < outer * outer) {
        const double reach = std::sqrt(outer * outer - dy2);
        row.beyondLeft = column(std::floor(centre - reach));
        row.beyondRight = column(std::ceil(centre + reach) + 1);
    } else {
        row.beyondLeft = far;
    }
    return row;
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
// The vignette's soft edge eight pixels at a time from x; returns where fewer
// than eight are left. The distance is the square's reciprocal root refined
// once (a few parts in ten million), far cheaper than a square root.
__attribute__((target("avx2"))) int softEdgeAvx2(float* red, float* green, float* blue, int x, int end,
                                                 float dy, float centreX, float inner, float perSpan,
                                                 float intensity) {
    const __m256 dy2 = _mm256_set1_ps(dy * dy), half = _mm256_set1_ps(0.5f),
                 threeHalves = _mm256_set1_ps(1.5f), one = _mm256_set1_ps(1), zero = _mm256_setzero_ps(),
                 three = _mm256_set1_ps(3), two = _mm256_set1_ps(2), smallest = _mm256_set1_ps(1e-12f);
    const __m256 innerV = _mm256_set1_ps(inner), perSpanV = _mm256_set1_ps(perSpan),
                 intensityV = _mm256_set1_ps(intensity), eight = _mm256_set1_ps(8);
    __m256 dx =
        _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(
                                        _mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
                                    half),
                      _mm256_set1_ps(centreX));
    for (; x + 8 <= end; x += 8, dx = _mm256_add_ps(dx, eight)) {
        const __m256 square = _mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dy2), smallest);
        const __m256 estimate = _mm256_rsqrt_ps(square);
        const __m256 refined = _mm256_mul_ps(
            estimate, _mm256_sub_ps(threeHalves, _mm256_mul_ps(_mm256_mul_ps(half, square),
                                                               _mm256_mul_ps(estimate, estimate))));
        const __m256 distance = _mm256_mul_ps(square, refined);
        const __m256 t =
            _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_sub_ps(distance, innerV), perSpanV), zero), one);
        const __m256 k = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_mul_ps(intensityV, _mm256_mul_ps(t, t)),
                                                          _mm256_sub_ps(three, _mm256_mul_ps(two, t))));
        _mm256_storeu_ps(red + x, _mm256_mul_ps(_mm256_loadu_ps(red + x), k));
        _mm256_storeu_ps(green + x, _mm256_mul_ps(_mm256_loadu_ps(green + x), k));
        _mm256_storeu_ps(blue + x, _mm256_mul_ps(_mm256_loadu_ps(blue + x), k));
    }
    return x;
}
} // namespace
#endif

// The vignette on pixels [x0, x1) of a row: nothing to do inside the inner
// radius, its floor beyond the outer one, the soft edge between.
VEXA_VECTOR_CLONES void ColorSteps::vignette(const VignetteRow& row, float* __restrict red,
                                             float* __restrict green, float* __restrict blue, int x0,
                                             int x1) const {
    const float floor = 1 - vignetteIntensity_;
    const auto scale = [&](int from, int to) {
        for (int x = std::max(from, x0); x < std::min(to, x1); ++x) {
            red[x] *= floor;
            green[x] *= floor;
            blue[x] *= floor;
        }
    };
    const auto soften = [&](int from, int to) {
        int x = std::max(from, x0);
        const int end = std::min(to, x1);
        const float dy = row.dy, inner = vignetteInner_, perSpan = vignettePerSpan_,
                    intensity = vignetteIntensity_, centreX = vignetteCentre_[0];
#if defined(__x86_64__) && defined(__GNUC__)
        if (x < end && avx2Loops())
            x = softEdgeAvx2(red, green, blue, x, end, dy, centreX, inner, perSpan, intensity);
#endif
        for (; x < end; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - centreX;
            const float t = clampUnit((std::sqrt(dx * dx + dy * dy) - inner) * perSpan);
            const float k = 1 - intensity * t * t * (3 - 2 * t);
            red[x] *= k;
            green[x] *= k;
            blue[x] *= k;
        }
    };
    if (row.beyondLeft >= row.beyondRight) { // the whole row beyond the outer radius
        scale(x0, x1);
        return;
    }
    scale(x0, row.beyondLeft);
    if (row.insideFrom < row.insideTo) {
        soften(row.beyondLeft, row.insideFrom);
        soften(row.insideTo, row.beyondRight);
    } else {
        soften(row.beyondLeft, row.beyondRight);
    }
    scale(row.beyondRight, x1);
}

// Each blurred luma value into the highlight and shadow gain there: up to
// 1.5 stops where the surroundings are darkest or brightest.
VEXA_VECTOR_CLONES void ColorSteps::toneGains(float* masks, size_t count) const {
    const float lift = lift_, recover = recover_;
    for (size_t i = 0; i < count; ++i) {
        const float m = clampUnit(masks[i]);
        const float dark = (1 - m) * (1 - m), bright = m * m;
        masks[i] = fastExp2(1.5f * (lift * dark - recover * bright));
    }
}

} // namespace vexa::image
