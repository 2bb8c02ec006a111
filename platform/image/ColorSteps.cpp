#include "platform/image/ColorSteps.h"

#include "platform/image/ColorCurves.h"
#include "platform/image/RowBands.h"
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
// Pixels every step runs on before the next step starts, so they stay in the
// first-level cache from the first step to the last.
constexpr int runPixels = 1024;
} // namespace

ColorSteps::ColorSteps(const ColorChain& chain, int width, int height)
    : w_(width), h_(height), straighten_(chain.straighten) {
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
// Vibrance by `amount` on one pixel: dull colours get the whole amount,
// fully saturated ones none (`boost`: the amount is above 0).
[[gnu::always_inline]] inline void vibrancePixel(float amount, bool boost, float& r, float& g, float& b) {
    // Never below 0; a NaN here comes of a NaN or infinite channel, which
    // makes the pixel NaN whatever its factor.
    const float chroma = std::min(std::max(r, std::max(g, b)) - std::min(r, std::min(g, b)), 1.0f);
    const float dull = 1 - chroma;
    const float factor = 1 + amount * (boost ? dull * dull : dull);
    const float luma = lumaRed * r + lumaGreen * g + lumaBlue * b;
    r = luma + factor * (r - luma);
    g = luma + factor * (g - luma);
    b = luma + factor * (b - luma);
}

// A composed matrix `m` on pixels [x0, x1), each pixel first times its
// `gains` when `gained`, `perMask` times its blurred luma added when
// `masked`, then vibrance by `amount` when `vibrant`.
template <bool gained, bool masked, bool vibrant>
[[gnu::always_inline]] inline void
linearPixels(const std::array<float, 12>& m, const std::array<float, 3>& perMask, const float* gains,
             const float* mask, float amount, float* __restrict red, float* __restrict green,
             float* __restrict blue, int x0, int x1) {
    const bool boost = amount > 0;
    for (int x = x0; x < x1; ++x) {
        float r = red[x], g = green[x], b = blue[x];
        if constexpr (gained) r *= gains[x], g *= gains[x], b *= gains[x];
        const float blurred = masked ? mask[x] : 0.0f;
        float outR = m[0] * r + m[1] * g + m[2] * b + (m[3] + perMask[0] * blurred);
        float outG = m[4] * r + m[5] * g + m[6] * b + (m[7] + perMask[1] * blurred);
        float outB = m[8] * r + m[9] * g + m[10] * b + (m[11] + perMask[2] * blurred);
        if constexpr (vibrant) vibrancePixel(amount, boost, outR, outG, outB);
        red[x] = outR;
        green[x] = outG;
        blue[x] = outB;
    }
}

// linearPixels with vibrance after the matrix when `vibrant`.
template <bool gained, bool masked>
[[gnu::always_inline]] inline void linearPixelsThen(bool vibrant, const std::array<float, 12>& m,
                                                    const std::array<float, 3>& perMask, const float* gains,
                                                    const float* mask, float amount, float* red, float* green,
                                                    float* blue, int x0, int x1) {
    if (vibrant)
        linearPixels<gained, masked, true>(m, perMask, gains, mask, amount, red, green, blue, x0, x1);
    else
        linearPixels<gained, masked, false>(m, perMask, gains, mask, amount, red, green, blue, x0, x1);
}
} // namespace

VEXA_VECTOR_CLONES void ColorSteps::linearRun(const float* gains, const float* mask, bool vibrant, float* red,
                                              float* green, float* blue, int x0, int x1) const {
    const auto& m = linearRun_->m;
    const auto& w = linearRun_->perMask;
    if (gains && mask)
        linearPixelsThen<true, true>(vibrant, m, w, gains, mask, vibrance_, red, green, blue, x0, x1);
    else if (gains)
        linearPixelsThen<true, false>(vibrant, m, w, gains, mask, vibrance_, red, green, blue, x0, x1);
    else if (mask)
        linearPixelsThen<false, true>(vibrant, m, w, gains, mask, vibrance_, red, green, blue, x0, x1);
    else
        linearPixelsThen<false, false>(vibrant, m, w, gains, mask, vibrance_, red, green, blue, x0, x1);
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

namespace {
// widen's pixels before cell 1 and from cell `cell` on, for a row whose
// pixels between were widened apart.
template <int factor> void widenEnds(const float* ring, int cell, int count, float* out, int width) {
    widenPixels<factor>(ring, count, out, 0, std::min(width, factor - factor / 2));
    widenPixels<factor>(ring, count, out, cell * factor - factor / 2, width);
}

#if defined(__x86_64__) && defined(__GNUC__)
// GCC 12's AVX-512 intrinsics pass an unset "undefined" vector to the masked
// forms they are built on, and it warns of that vector (its bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Sixteen cells from `at` on between two rows, as readGrid mixes them.
__attribute__((target("avx512f"), always_inline)) inline __m512
mixedSixteen(const float* above, const float* below, __m512 t, int at) {
    const __m512 a = _mm512_loadu_ps(above + at);
    return _mm512_add_ps(a, _mm512_mul_ps(_mm512_sub_ps(_mm512_loadu_ps(below + at), a), t));
}

// Sixteen pixels at `at` of a row of `width`, those past it left out.
__attribute__((target("avx512f"), always_inline)) inline void storeInRow(float* out, int at, int width,
                                                                         __m512 pixels) {
    if (at + 16 <= width)
        _mm512_storeu_ps(out + at, pixels);
    else if (at < width)
        _mm512_mask_storeu_ps(out + at, static_cast<__mmask16>((1u << (width - at)) - 1), pixels);
}

// readGrid's cells between rows `above` and `below`, sixteen at a time from
// cell 1, widened into their pixels of `out` as they are made, with
// readGrid's and widen's arithmetic: the cells are not stored and read
// again. Returns the first cell not widened.
template <int factor>
__attribute__((target("avx512f"))) int mixWidenSixteens(const float* above, const float* below, float ty,
                                                        int count, float* out, int width) {
    const __m512 t = _mm512_set1_ps(ty);
    // Pixel k of a cell, and its place among a group's pixels.
    __m512 share[factor];
    for (int k = 0; k < factor; ++k)
        share[k] = _mm512_set1_ps((static_cast<float>(k) + 0.5f) / factor);
    const __m512i low = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23),
                  high = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    int cell = 1, x = factor - factor / 2;
    for (; cell + 16 < count && x < width; cell += 16, x += 16 * factor) {
        const __m512 from = mixedSixteen(above, below, t, cell),
                     step = _mm512_sub_ps(mixedSixteen(above, below, t, cell + 1), from);
        __m512 p[factor];
        for (int k = 0; k < factor; ++k)
            p[k] = _mm512_add_ps(from, _mm512_mul_ps(step, share[k]));
        if constexpr (factor == 2) {
            storeInRow(out, x, width, _mm512_permutex2var_ps(p[0], low, p[1]));
            storeInRow(out, x + 16, width, _mm512_permutex2var_ps(p[0], high, p[1]));
        } else {
            // Pixels 0 and 2 of each cell side by side, and 1 and 3, then both in turn.
            const __m512 evenLow = _mm512_permutex2var_ps(p[0], low, p[2]),
                         evenHigh = _mm512_permutex2var_ps(p[0], high, p[2]),
                         oddLow = _mm512_permutex2var_ps(p[1], low, p[3]),
                         oddHigh = _mm512_permutex2var_ps(p[1], high, p[3]);
            storeInRow(out, x, width, _mm512_permutex2var_ps(evenLow, low, oddLow));
            storeInRow(out, x + 16, width, _mm512_permutex2var_ps(evenLow, high, oddLow));
            storeInRow(out, x + 32, width, _mm512_permutex2var_ps(evenHigh, low, oddHigh));
            storeInRow(out, x + 48, width, _mm512_permutex2var_ps(evenHigh, high, oddHigh));
        }
    }
    return cell;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
} // namespace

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
    // The grid row the rows after these read is fetched as the first of
    // them comes: loading the rows waited on memory in over half the
    // samples here.
    if (k == 0 && ringY < blur.gridHeight) fetchFloats(blur.ringRow(ringY + 1), count);
    float* between = row.scratch.get();
    // The cells from `from` on between the two rows.
    const auto mix = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            between[x] = above[x] + (below[x] - above[x]) * ty;
    };
    int cell = 1;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx512Loops())
        cell = (factor == 4 ? mixWidenSixteens<4> : mixWidenSixteens<2>)(above, below, ty, count, out, w_);
#endif
    if (cell == 1) {
        mix(0, count);
        if (factor == 4)
            widen<4>(between, count, out, w_);
        else
            widen<2>(between, count, out, w_);
        return out;
    }
    mix(0, 2);
    mix(cell, count);
    if (factor == 4)
        widenEnds<4>(between, cell, count, out, w_);
    else
        widenEnds<2>(between, cell, count, out, w_);
    return out;
}

// Runs steps [from, to) on row y. `localBlurred` is the band's blurred luma
// of this row. Every step runs on a short run of pixels before the next run
// starts, so the run's colour stays in the first-level cache from the first
// step to the last.
VEXA_VECTOR_CLONES void ColorSteps::advance(int y, RowPixels& row, size_t from, size_t to,
                                            const float* localBlurred, const ReducedRow* reduced,
                                            int firstPixel) const {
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
    // The vignette, when it runs, is the last step; kept factors need no spans.
    const VignetteRow edge = from < to && steps_[to - 1].kind == StepKind::vignette && !vignetteQuarter_
                                 ? vignetteRow(y)
                                 : VignetteRow{};
    if (from < to && steps_[to - 1].kind == StepKind::vignette && vignetteQuarter_ && firstPixel < w) {
        // The next row's kept factors are fetched ahead: read once or twice
        // a frame, they are rarely still in cache, and the processor does
        // not foresee a row read in runs between other work.
        const int quarterWidth = (w_ + 1) / 2, next = std::min(y + 1, h_ - 2 - y);
        if (next >= 0) fetchFloats(vignetteQuarter_ + static_cast<size_t>(next) * quarterWidth, quarterWidth);
    }
    for (int x0 = firstPixel; x0 < w; x0 += runPixels) {
        const int x1 = std::min(w, x0 + runPixels);
        float* __restrict red = row.r.get();
        float* __restrict green = row.g.get();
        float* __restrict blue = row.b.get();
        for (size_t i = from; i < to; ++i) {
            if (linearRun_ && i == linearRun_->first && linearRun_->last < to) {
                const int gainStep = linearRun_->gainStep, maskStep = linearRun_->maskStep;
                // Vibrance right after works on each pixel as the run leaves it.
                const size_t last = linearRun_->last;
                const bool vibrant = last + 1 < to && steps_[last + 1].kind == StepKind::vibrance;
                linearRun(gainStep >= 0 ? blurred[gainStep] : nullptr,
                          maskStep >= 0 ? blurred[maskStep] : nullptr, vibrant, red, green, blue, x0, x1);
                i = vibrant ? last + 1 : last;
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
                    float r = red[x], g = green[x], b = blue[x];
                    vibrancePixel(amount, boost, r, g, b);
                    red[x] = r;
                    green[x] = g;
                    blue[x] = b;
                }
                break;
            }
            case StepKind::vignette:
                if (vignetteQuarter_)
                    mirroredVignette(y, red, green, blue, x0, x1);
                else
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

void ColorSteps::keepVignetteQuarter(std::vector<float>& factors, std::array<float, 7>& look) {
    vignetteQuarter_ = nullptr;
    if (steps_.empty() || steps_.back().kind != StepKind::vignette) return;
    const float width = static_cast<float>(w_), height = static_cast<float>(h_);
    if (!(vignetteCentre_[0] * 2 == width && vignetteCentre_[1] * 2 == height)) return;
    const int quarterWidth = (w_ + 1) / 2, quarterHeight = (h_ + 1) / 2;
    const std::array<float, 7> now = {width,
                                      height,
                                      vignetteInner_,
                                      vignettePerSpan_,
                                      vignetteIntensity_,
                                      vignetteCentre_[0],
                                      vignetteCentre_[1]};
    const size_t cells = static_cast<size_t>(quarterWidth) * quarterHeight;
    if (look != now || factors.size() != cells) {
        factors.resize(cells);
        // The vignette's own arithmetic on a row of ones, in the runs rows take.
        forEachRowBand(quarterHeight, quarterWidth, [&](int y0, int y1) {
            std::vector<float> green(static_cast<size_t>(quarterWidth)), blue(green.size());
            for (int y = y0; y < y1; ++y) {
                float* row = factors.data() + static_cast<size_t>(y) * quarterWidth;
                std::fill(row, row + quarterWidth, 1.0f);
                const VignetteRow edge = vignetteRow(y);
                for (int x0 = 0; x0 < quarterWidth; x0 += runPixels)
                    vignette(edge, row, green.data(), blue.data(), x0,
                             std::min(quarterWidth, x0 + runPixels));
            }
        });
        look = now;
    }
    vignetteQuarter_ = factors.data();
    // Where each kept row's factors are all 1 from, worked out once a frame
    // rather than twice a row.
    vignetteOnes_.resize(static_cast<size_t>(quarterHeight));
    for (int y = 0; y < quarterHeight; ++y) {
        const VignetteRow edge = vignetteRow(y);
        vignetteOnes_[y] = edge.insideFrom < edge.insideTo && edge.insideTo >= quarterWidth
                               ? std::clamp(edge.insideFrom, 0, quarterWidth)
                               : quarterWidth;
    }
}

// The kept factors on pixels [x0, x1) of row y: the rows and columns past
// the middle read those mirrored.
VEXA_VECTOR_CLONES void ColorSteps::mirroredVignette(int y, float* __restrict red, float* __restrict green,
                                                     float* __restrict blue, int x0, int x1) const {
    const int quarterWidth = (w_ + 1) / 2;
    const float* factors = vignetteQuarter_ + static_cast<size_t>(std::min(y, h_ - 1 - y)) * quarterWidth;
    for (int x = x0; x < std::min(x1, quarterWidth); ++x) {
        red[x] *= factors[x];
        green[x] *= factors[x];
        blue[x] *= factors[x];
    }
    for (int x = std::max(x0, quarterWidth); x < x1; ++x) {
        const float k = factors[w_ - 1 - x];
        red[x] *= k;
        green[x] *= k;
        blue[x] *= k;
    }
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
