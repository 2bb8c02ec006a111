#include "platform/image/ColorStages.h"

#include "platform/image/RowBands.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace vexa::image {
namespace {

constexpr float lumaRed = 0.2126f, lumaGreen = 0.7152f, lumaBlue = 0.0722f;

// ---- Curves ----

float srgbToLinear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
float linearToSRGB(float v) {
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// A function on 0...1 sampled finely, read with linear interpolation; inputs
// outside 0...1 go to `outside`.
class Table {
  public:
    static constexpr int size = 4096;
    Table(const std::function<float(float)>& f, float (*outside)(float)) : outside_(outside) {
        for (int i = 0; i <= size; ++i)
            values_[i] = f(static_cast<float>(i) / size);
    }
    float operator()(float v) const {
        if (!(v >= 0 && v <= 1)) return outside_(v);
        const float at = v * size;
        const int i = std::min(static_cast<int>(at), size - 1);
        const float t = at - static_cast<float>(i);
        return values_[i] + (values_[i + 1] - values_[i]) * t;
    }

  private:
    std::array<float, size + 1> values_;
    float (*outside_)(float);
};

// Linear sRGB of the white of a black body (or daylight) of `kelvin`, shifted
// towards green by `tint`, with its luminance 1.
std::array<double, 3> whiteOf(ColorChain::WhitePoint white) {
    const double t = std::clamp(white.temperature, 1667.0, 25000.0);
    // Planckian locus in CIE xy (Kim et al.'s cubic fits).
    const double x = t <= 4000
                         ? -0.2661239e9 / (t * t * t) - 0.2343589e6 / (t * t) + 0.8776956e3 / t + 0.179910
                         : -3.0258469e9 / (t * t * t) + 2.1070379e6 / (t * t) + 0.2226347e3 / t + 0.240390;
    const double y = t <= 2222   ? -1.1063814 * x * x * x - 1.34811020 * x * x + 2.18555832 * x - 0.20219683
                     : t <= 4000 ? -0.9549476 * x * x * x - 1.37418593 * x * x + 2.09137015 * x - 0.16748867
                                 : 3.0817580 * x * x * x - 5.87338670 * x * x + 3.75112997 * x - 0.37001483;
    const double X = x / y, Z = (1 - x - y) / y; // Y = 1
    std::array<double, 3> rgb = {3.2404542 * X - 1.5371385 - 0.4985314 * Z,
                                 -0.9692660 * X + 1.8760108 + 0.0415560 * Z,
                                 0.0556434 * X - 0.2040259 + 1.0572252 * Z};
    rgb[1] *= std::exp2(white.tint / 100); // tint 100: a white one stop greener
    const double luminance = lumaRed * rgb[0] + lumaGreen * rgb[1] + lumaBlue * rgb[2];
    for (double& c : rgb)
        c = std::max(c, 1e-6) / luminance;
    return rgb;
}

// Monotone cubic through the points (Fritsch–Carlson), sampled for a table.
std::function<float(float)> toneSpline(const ColorChain::ToneCurve& points) {
    std::array<double, 5> x{}, y{}, m{};
    for (int i = 0; i < 5; ++i) {
        x[i] = points[i].x;
        y[i] = points[i].y;
    }
    std::array<double, 4> d{};
    for (int i = 0; i < 4; ++i)
        d[i] = x[i + 1] > x[i] ? (y[i + 1] - y[i]) / (x[i + 1] - x[i]) : 0;
    m[0] = d[0];
    m[4] = d[3];
    for (int i = 1; i < 4; ++i)
        m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
    for (int i = 0; i < 4; ++i) {
        if (d[i] == 0) {
            m[i] = m[i + 1] = 0;
            continue;
        }
        const double a = m[i] / d[i], b = m[i + 1] / d[i];
        const double h = a * a + b * b;
        if (h > 9) {
            const double k = 3 / std::sqrt(h);
            m[i] = k * a * d[i];
            m[i + 1] = k * b * d[i];
        }
    }
    return [x, y, m](float value) {
        const double v = value;
        if (v <= x[0]) return static_cast<float>(y[0]);
        if (v >= x[4]) return static_cast<float>(y[4]);
        int i = 0;
        while (i < 3 && v > x[i + 1])
            ++i;
        const double h = x[i + 1] - x[i];
        if (!(h > 0)) return static_cast<float>(y[i + 1]);
        const double t = (v - x[i]) / h, t2 = t * t, t3 = t2 * t;
        return static_cast<float>((2 * t3 - 3 * t2 + 1) * y[i] + (t3 - 2 * t2 + t) * h * m[i] +
                                  (-2 * t3 + 3 * t2) * y[i + 1] + (t3 - t2) * h * m[i + 1]);
    };
}

// 2^x for |x| below about 100, to a few parts in a million: a polynomial for
// the fraction, the whole part put straight into the exponent bits.
inline float fastExp2(float x) {
    // floor(x) without a library call, so loops around it vectorise.
    const float whole = static_cast<float>(static_cast<int32_t>(x + 128.0f) - 128);
    const float f = x - whole;
    const float p =
        1 + f * (0.6931472f + f * (0.2402265f + f * (0.0555041f + f * (0.0096181f + f * 0.0013333f))));
    const int32_t bits = (static_cast<int32_t>(whole) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

float clampUnit(float v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

// ---- The colour stages, a row at a time ----
//
// Nothing is kept at full size between stages: every pass decodes the 8-bit
// rows again and runs the stages up to the point it needs, so the work stays
// in cache. A blur of the luma splits the chain: a wide one is gathered on a
// grid of reduced size in a pass of its own and read back with bilinear
// sampling (it has no detail the reduction loses); a narrow one at the end of
// the chain is blurred within each band of rows, over a margin of rows the
// neighbouring bands decode too.

// One row of straight colour in float, with the picture's alpha; `scratch`
// has room for `margin` more on either side.
struct RowPixels {
    RowPixels(int width, int margin = 0)
        : r(floats(width)), g(floats(width)), b(floats(width)), a(floats(width)), luma(floats(width)),
          mask(floats(width)), scratch(floats(width + 2 * margin)) {}
    static std::unique_ptr<float[]> floats(int count) {
        return std::make_unique_for_overwrite<float[]>(static_cast<size_t>(count));
    }
    std::unique_ptr<float[]> r, g, b, a, luma, mask, scratch;
};

void writeLuma(RowPixels& row, int width) {
    const float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get();
    float* __restrict luma = row.luma.get();
    for (int x = 0; x < width; ++x)
        luma[x] = lumaRed * red[x] + lumaGreen * green[x] + lumaBlue * blue[x];
}

// Adds what the luma has above its blurred copy, times `amount`, to each channel.
void addDetail(RowPixels& row, int width, const float* blurred, float amount) {
    writeLuma(row, width);
    float* __restrict red = row.r.get();
    float* __restrict green = row.g.get();
    float* __restrict blue = row.b.get();
    const float* luma = row.luma.get();
    for (int x = 0; x < width; ++x) {
        const float detail = amount * (luma[x] - blurred[x]);
        red[x] += detail;
        green[x] += detail;
        blue[x] += detail;
    }
}

// Factor by which a blur of `sigma` may be reduced.
int reduction(double sigma) {
    return sigma >= 6 ? 4 : (sigma >= 3 ? 2 : 1);
}

// The cascade of box blurs of `radii` as one kernel of 2 × (their sum) + 1 taps.
std::vector<float> cascadeKernel(const std::array<int, 3>& radii) {
    std::vector<double> kernel{1};
    for (int radius : radii) {
        if (radius <= 0) continue;
        std::vector<double> wider(kernel.size() + 2 * radius, 0.0);
        for (size_t i = 0; i < kernel.size(); ++i)
            for (int j = 0; j <= 2 * radius; ++j)
                wider[i + j] += kernel[i] / (2 * radius + 1);
        kernel = std::move(wider);
    }
    return {kernel.begin(), kernel.end()};
}

// A blur of the luma at one point of the chain.
struct LumaBlur {
    double sigma = 1;
    int factor = 1;     // averaged over factor × factor blocks first
    bool local = false; // blurred band by band
    int gridWidth = 0, gridHeight = 0;
    std::vector<float>* grid = nullptr;
};

// A grid row read back at `factor` times its width with linear
// interpolation: pixel x lies at grid position (x + ½) / factor − ½, clamped
// to the grid. Each pixel between two cells takes a fixed share of the next.
template <int factor> void widen(const float* cells, int count, float* out, int width) {
    int x = 0;
    for (; x < std::min(factor / 2, width); ++x)
        out[x] = cells[0];
    for (int cell = 0; cell + 1 < count && x + factor <= width; ++cell, x += factor) {
        const float from = cells[cell], step = cells[cell + 1] - from;
        for (int k = 0; k < factor; ++k)
            out[x + k] = from + step * ((k + 0.5f) / factor);
    }
    // The last part of a cell cut short by the width, then the right edge.
    const int cell = std::min((x - factor / 2) / factor, count - 1);
    for (int k = 0; x < width && cell + 1 < count && k < factor; ++k, ++x)
        out[x] = cells[cell] + (cells[cell + 1] - cells[cell]) * ((k + 0.5f) / factor);
    for (; x < width; ++x)
        out[x] = cells[count - 1];
}

enum class StepKind {
    highlightShadow,
    toneCurve,
    colorMatrix,
    unsharp,
    controls,
    vibrance,
    sharpen,
    vignette
};
struct Step {
    StepKind kind;
    int blur = -1; // the luma blur the step reads
};

class ChainRun {
  public:
    ChainRun(MutableImageView picture, const ColorChain& chain, ColorChainBuffers::Planes& planes)
        : picture_(picture), w_(picture.width), h_(picture.height), planes_(planes) {
        prepareDecoding(chain);
        if (const auto& tone = chain.highlightShadow) {
            steps_.push_back({StepKind::highlightShadow, addBlur(std::max(tone->radius, 0.5))});
            recover_ = static_cast<float>(1 - tone->highlights);
            lift_ = static_cast<float>(tone->shadows);
        }
        if (const auto& curve = chain.toneCurve) {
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
            steps_.push_back({StepKind::unsharp, addBlur(unsharp->radius)});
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
            steps_.push_back({StepKind::sharpen, addBlur(sharpen->radius)});
        }
        if (const auto& vignette = chain.vignette) {
            vignetteInner_ = static_cast<float>(vignette->radius * (1 - vignette->falloff));
            vignettePerSpan_ =
                static_cast<float>(1 / std::max(vignette->radius * vignette->falloff * 2, 1e-6));
            vignetteIntensity_ = static_cast<float>(vignette->intensity);
            vignetteCentre_ = {static_cast<float>(vignette->center.x),
                               static_cast<float>(vignette->center.y)};
            steps_.push_back({StepKind::vignette});
        }
        // The last blur, when narrow, is blurred band by band.
        if (!blurs_.empty() && blurs_.back().factor == 1) blurs_.back().local = true;
    }

    void run() {
        for (size_t k = 0; k < blurs_.size(); ++k)
            if (!blurs_[k].local) gatherGrid(static_cast<int>(k));
        if (!blurs_.empty() && blurs_.back().local)
            finishWithLocalBlur();
        else
            forEachRowBand(h_, static_cast<int64_t>(w_) * 8, [&](int y0, int y1) {
                RowPixels row(w_);
                for (int y = y0; y < y1; ++y) {
                    decode(picture_.row(y), w_, row);
                    advance(y, row, 0, steps_.size(), nullptr);
                    encode(y, row);
                }
            });
    }

  private:
    int addBlur(double sigma) {
        LumaBlur blur;
        blur.sigma = sigma;
        blur.factor = reduction(sigma);
        blurs_.push_back(std::move(blur));
        return static_cast<int>(blurs_.size()) - 1;
    }

    size_t stepReading(int blur) const {
        size_t i = 0;
        while (steps_[i].blur != blur)
            ++i;
        return i;
    }

    // Decoding to straight colour 0...1, with the linear-light stage folded
    // into one table per channel for opaque pixels.
    void prepareDecoding(const ColorChain& chain) {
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
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                decode_[c][v] = inLinearLight(v / 255.0f, c);
    }

    float inLinearLight(float v, int channel) const {
        // Beyond 1 kept for the stages below.
        return linear_ ? linearToSRGB(srgbToLinear(v) * gain_[channel]) : v;
    }

    // `width` BGRA pixels at `p` into the row.
    void decode(const uint8_t* p, int width, RowPixels& row) const {
        float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get(), *alpha = row.a.get();
        for (int x = 0; x < width; ++x) {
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

    // Premultiplied by the picture's own alpha, rounded.
    void encode(int y, const RowPixels& row) const {
        uint8_t* p = picture_.row(y);
        const float *red = row.r.get(), *green = row.g.get(), *blue = row.b.get(), *alpha = row.a.get();
        for (int x = 0; x < w_; ++x) {
            const float a = alpha[x];
            p[x * 4] = static_cast<uint8_t>(clampUnit(blue[x]) * a + 0.5f);
            p[x * 4 + 1] = static_cast<uint8_t>(clampUnit(green[x]) * a + 0.5f);
            p[x * 4 + 2] = static_cast<uint8_t>(clampUnit(red[x]) * a + 0.5f);
        }
    }

    // Grid `k`'s blurred luma at row y, at full width, into row.mask.
    const float* readGrid(const LumaBlur& blur, int y, RowPixels& row) const {
        const float inverse = 1.0f / static_cast<float>(blur.factor);
        const float sy = std::clamp((static_cast<float>(y) + 0.5f) * inverse - 0.5f, 0.0f,
                                    static_cast<float>(blur.gridHeight - 1));
        const int yA = static_cast<int>(sy), yB = std::min(yA + 1, blur.gridHeight - 1);
        const float ty = sy - static_cast<float>(yA);
        const float* above = blur.grid->data() + static_cast<size_t>(yA) * blur.gridWidth;
        const float* below = blur.grid->data() + static_cast<size_t>(yB) * blur.gridWidth;
        float* between = row.scratch.get();
        for (int x = 0; x < blur.gridWidth; ++x)
            between[x] = above[x] + (below[x] - above[x]) * ty;
        float* mask = row.mask.get();
        switch (blur.factor) {
        case 4:
            widen<4>(between, blur.gridWidth, mask, w_);
            break;
        case 2:
            widen<2>(between, blur.gridWidth, mask, w_);
            break;
        default:
            std::memcpy(mask, between, sizeof(float) * w_);
        }
        return mask;
    }

    // Runs steps [from, to) on row y. `localBlurred` is the band's blurred luma
    // of this row. A row of the reduced picture gives its `width` and its
    // `cellRow`, the row of the (equally reduced) grids its blurs read.
    void advance(int y, RowPixels& row, size_t from, size_t to, const float* localBlurred, int width = 0,
                 int cellRow = -1) const {
        float* __restrict red = row.r.get();
        float* __restrict green = row.g.get();
        float* __restrict blue = row.b.get();
        const int w = cellRow >= 0 ? width : w_;
        for (size_t i = from; i < to; ++i) {
            const Step& step = steps_[i];
            const float* blurred = nullptr;
            if (step.blur >= 0) {
                const LumaBlur& blur = blurs_[step.blur];
                if (blur.local)
                    blurred = localBlurred;
                else if (cellRow >= 0)
                    blurred = blur.grid->data() + static_cast<size_t>(cellRow) * blur.gridWidth;
                else
                    blurred = readGrid(blur, y, row);
            }
            switch (step.kind) {
            case StepKind::highlightShadow:
                // The blur holds the gain itself (see toneGain).
                for (int x = 0; x < w; ++x) {
                    red[x] *= blurred[x];
                    green[x] *= blurred[x];
                    blue[x] *= blurred[x];
                }
                break;
            case StepKind::toneCurve:
                for (float* channel : {red, green, blue})
                    for (int x = 0; x < w; ++x)
                        channel[x] = (*toneTable_)(channel[x]);
                break;
            case StepKind::colorMatrix: {
                const auto& m = matrix_;
                for (int x = 0; x < w; ++x) {
                    const float r = red[x], g = green[x], b = blue[x];
                    red[x] = m[0] * r + m[1] * g + m[2] * b + m[3];
                    green[x] = m[4] * r + m[5] * g + m[6] * b + m[7];
                    blue[x] = m[8] * r + m[9] * g + m[10] * b + m[11];
                }
                break;
            }
            case StepKind::unsharp:
                addDetail(row, w, blurred, unsharpAmount_);
                break;
            case StepKind::controls: {
                const float contrast = contrast_, saturation = saturation_;
                const float offset = (brightness_ - 0.5f) * contrast + 0.5f;
                for (int x = 0; x < w; ++x) {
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
                for (int x = 0; x < w; ++x) {
                    const float r = red[x], g = green[x], b = blue[x];
                    const float chroma = clampUnit(std::max(r, std::max(g, b)) - std::min(r, std::min(g, b)));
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
            case StepKind::sharpen:
                addDetail(row, w, blurred, sharpenAmount_);
                break;
            case StepKind::vignette: {
                const float dy = static_cast<float>(y) + 0.5f - vignetteCentre_[1];
                const float inner = vignetteInner_, perSpan = vignettePerSpan_,
                            intensity = vignetteIntensity_;
                const float centreX = vignetteCentre_[0];
                for (int x = 0; x < w; ++x) {
                    const float dx = static_cast<float>(x) + 0.5f - centreX;
                    const float t = clampUnit((std::sqrt(dx * dx + dy * dy) - inner) * perSpan);
                    const float k = 1 - intensity * t * t * (3 - 2 * t);
                    red[x] *= k;
                    green[x] *= k;
                    blue[x] *= k;
                }
                break;
            }
            }
        }
    }

    // The luma before blur `k`, averaged over blocks into its grid, blurred there.
    void gatherGrid(int k) {
        LumaBlur& blur = blurs_[k];
        const int f = blur.factor;
        blur.gridWidth = (w_ + f - 1) / f;
        blur.gridHeight = (h_ + f - 1) / f;
        const size_t cells = static_cast<size_t>(blur.gridWidth) * blur.gridHeight;
        blur.grid = &planes_.grids[k];
        if (blur.grid->size() < cells) blur.grid->resize(cells);
        if (planes_.scratch.size() < cells) planes_.scratch.resize(cells);
        const size_t until = stepReading(k);
        const bool reduced =
            f > 1 && std::all_of(blurs_.begin(), blurs_.begin() + k,
                                 [&](const LumaBlur& earlier) { return earlier.factor == f; });
        if (reduced) {
            // The stages run on the picture reduced by block averages: the
            // mask is blurred far beyond the detail that loses.
            const uint8_t* small = reducedPicture(f);
            forEachRowBand(blur.gridHeight, static_cast<int64_t>(blur.gridWidth) * 4, [&](int g0, int g1) {
                RowPixels row(blur.gridWidth);
                for (int gy = g0; gy < g1; ++gy) {
                    decode(small + static_cast<size_t>(gy) * blur.gridWidth * 4, blur.gridWidth, row);
                    advance(gy, row, 0, until, nullptr, blur.gridWidth, gy);
                    writeLuma(row, blur.gridWidth);
                    std::memcpy(blur.grid->data() + static_cast<size_t>(gy) * blur.gridWidth, row.luma.get(),
                                sizeof(float) * blur.gridWidth);
                }
            });
        } else
            forEachRowBand(blur.gridHeight, static_cast<int64_t>(w_) * f * 4, [&](int g0, int g1) {
                RowPixels row(w_);
                std::vector<float> sums(static_cast<size_t>(blur.gridWidth));
                for (int gy = g0; gy < g1; ++gy) {
                    std::fill(sums.begin(), sums.end(), 0.0f);
                    const int yEnd = std::min(h_, (gy + 1) * f);
                    for (int y = gy * f; y < yEnd; ++y) {
                        decode(picture_.row(y), w_, row);
                        advance(y, row, 0, until, nullptr);
                        writeLuma(row, w_);
                        for (int x = 0; x < w_; ++x)
                            sums[x / f] += row.luma[x];
                    }
                    float* cellRow = blur.grid->data() + static_cast<size_t>(gy) * blur.gridWidth;
                    const int rows = yEnd - gy * f;
                    for (int gx = 0; gx < blur.gridWidth; ++gx) {
                        const int columns = std::min(w_, (gx + 1) * f) - gx * f;
                        cellRow[gx] = sums[gx] / static_cast<float>(rows * columns);
                    }
                }
            });
        gaussianBlur(blur.grid->data(), blur.gridWidth, blur.gridHeight, blur.sigma / f,
                     planes_.scratch.data());
        // The tone mask varies slowly, so its gain is worked out once per cell.
        if (steps_[until].kind == StepKind::highlightShadow)
            for (size_t i = 0; i < cells; ++i)
                (*blur.grid)[i] = toneGain((*blur.grid)[i]);
    }

    // The picture averaged over factor × factor blocks (the last ones cut
    // short by its edges), made once per run.
    const uint8_t* reducedPicture(int factor) {
        const int gw = (w_ + factor - 1) / factor, gh = (h_ + factor - 1) / factor;
        if (reducedFactor_ == factor) return planes_.reduced.data();
        planes_.reduced.resize(static_cast<size_t>(gw) * gh * 4);
        forEachRowBand(gh, static_cast<int64_t>(w_) * factor, [&](int g0, int g1) {
            // Per block, blue and red in the 16-bit halves of one sum, green and
            // alpha of another: at most 16 × 255 each. Factors are powers of two.
            const int shift = std::countr_zero(static_cast<unsigned>(factor));
            std::vector<uint32_t> blueRed(static_cast<size_t>(gw)), greenAlpha(blueRed.size());
            for (int gy = g0; gy < g1; ++gy) {
                std::fill(blueRed.begin(), blueRed.end(), 0u);
                std::fill(greenAlpha.begin(), greenAlpha.end(), 0u);
                const int yEnd = std::min(h_, (gy + 1) * factor);
                for (int y = gy * factor; y < yEnd; ++y) {
                    const uint8_t* p = picture_.row(y);
                    for (int x = 0; x < w_; ++x) {
                        uint32_t pixel;
                        std::memcpy(&pixel, p + x * 4, 4);
                        blueRed[x >> shift] += pixel & 0xff00ffu;
                        greenAlpha[x >> shift] += (pixel >> 8) & 0xff00ffu;
                    }
                }
                uint8_t* out = planes_.reduced.data() + static_cast<size_t>(gy) * gw * 4;
                const uint32_t rows = static_cast<uint32_t>(yEnd - gy * factor);
                for (int gx = 0; gx < gw; ++gx) {
                    const uint32_t count =
                        rows * static_cast<uint32_t>(std::min(w_, (gx + 1) * factor) - gx * factor);
                    const uint32_t sums[4] = {blueRed[gx] & 0xffffu, greenAlpha[gx] & 0xffffu,
                                              blueRed[gx] >> 16, greenAlpha[gx] >> 16};
                    for (int c = 0; c < 4; ++c)
                        out[gx * 4 + c] = static_cast<uint8_t>((sums[c] + count / 2) / count);
                }
            }
        });
        reducedFactor_ = factor;
        return planes_.reduced.data();
    }

    // The highlight and shadow gain where the blurred luma is `mask`: up to
    // 1.5 stops where the surroundings are darkest or brightest.
    float toneGain(float mask) const {
        const float m = clampUnit(mask);
        const float dark = (1 - m) * (1 - m), bright = m * m;
        return fastExp2(1.5f * (lift_ * dark - recover_ * bright));
    }

    // The luma of row y before the last blur, blurred along the row, into `out`.
    void lumaAcross(int y, RowPixels& row, size_t until, const std::vector<float>& kernel, float* out) const {
        decode(picture_.row(y), w_, row);
        advance(y, row, 0, until, nullptr);
        writeLuma(row, w_);
        // The row with its edge pixels repeated `margin` times on either side.
        const int margin = static_cast<int>(kernel.size() / 2);
        float* padded = row.scratch.get();
        std::fill(padded, padded + margin, row.luma[0]);
        std::memcpy(padded + margin, row.luma.get(), sizeof(float) * w_);
        std::fill(padded + margin + w_, padded + 2 * margin + w_, row.luma[w_ - 1]);
        std::fill(out, out + w_, 0.0f);
        for (size_t k = 0; k < kernel.size(); ++k) {
            const float weight = kernel[k];
            const float* in = padded + k;
            for (int x = 0; x < w_; ++x)
                out[x] += weight * in[x];
        }
    }

    // The whole chain in bands of rows, the last (narrow) blur within each
    // band. A band needs the luma of `margin` rows on either side; those near
    // a band boundary are made first, before any band writes its pixels.
    void finishWithLocalBlur() {
        const auto kernel = cascadeKernel(boxRadii(blurs_.back().sigma));
        const int margin = static_cast<int>(kernel.size() / 2);
        const size_t until = stepReading(static_cast<int>(blurs_.size()) - 1);
        const int bandRows = std::max(16, (h_ + 2 * rowBandConcurrency() - 1) / (2 * rowBandConcurrency()));
        const int bands = (h_ + bandRows - 1) / bandRows;
        const size_t rowFloats = static_cast<size_t>(w_);
        // Boundary b (1...bands−1) keeps rows [b·bandRows − margin, b·bandRows + margin).
        const size_t perBoundary = rowFloats * 2 * margin;
        planes_.edges.resize(perBoundary * std::max(bands - 1, 0));
        const auto edgeRow = [&](int boundary, int y) {
            return planes_.edges.data() + perBoundary * (boundary - 1) +
                   rowFloats * (y - (boundary * bandRows - margin));
        };
        forEachRowBand(bands - 1, static_cast<int64_t>(w_) * 2 * margin, [&](int b0, int b1) {
            RowPixels row(w_, margin);
            for (int boundary = b0 + 1; boundary < b1 + 1; ++boundary)
                for (int y = std::max(0, boundary * bandRows - margin);
                     y < std::min(h_, boundary * bandRows + margin); ++y)
                    lumaAcross(y, row, until, kernel, edgeRow(boundary, y));
        });
        forEachRowBand(bands, static_cast<int64_t>(w_) * bandRows * 2, [&](int band0, int band1) {
            RowPixels row(w_, margin);
            for (int band = band0; band < band1; ++band) {
                const int y0 = band * bandRows, y1 = std::min(h_, y0 + bandRows);
                const int first = std::max(0, y0 - margin), last = std::min(h_, y1 + margin);
                // Kept by the thread for later bands and frames, so no band allocates.
                thread_local std::vector<float> luma, kept;
                luma.resize(std::max(luma.size(), (last - first) * rowFloats));
                kept.resize(std::max(kept.size(), (y1 - y0) * rowFloats * 4));
                const auto lumaRow = [&](int y) {
                    return luma.data() + static_cast<size_t>(std::clamp(y, 0, h_ - 1) - first) * rowFloats;
                };
                for (int y = first; y < last; ++y) {
                    if (y < y0 || y >= y1) {
                        std::memcpy(lumaRow(y), edgeRow(y < y0 ? band : band + 1, y), sizeof(float) * w_);
                        continue;
                    }
                    lumaAcross(y, row, until, kernel, lumaRow(y));
                    float* keep = kept.data() + static_cast<size_t>(y - y0) * rowFloats * 4;
                    for (const float* channel : {row.r.get(), row.g.get(), row.b.get(), row.a.get()}) {
                        std::memcpy(keep, channel, sizeof(float) * w_);
                        keep += rowFloats;
                    }
                }
                for (int y = y0; y < y1; ++y) {
                    const float* keep = kept.data() + static_cast<size_t>(y - y0) * rowFloats * 4;
                    for (float* channel : {row.r.get(), row.g.get(), row.b.get(), row.a.get()}) {
                        std::memcpy(channel, keep, sizeof(float) * w_);
                        keep += rowFloats;
                    }
                    // Down the columns, into the row's mask.
                    float* blurred = row.mask.get();
                    std::fill(blurred, blurred + w_, 0.0f);
                    for (size_t k = 0; k < kernel.size(); ++k) {
                        const float weight = kernel[k];
                        const float* in = lumaRow(y + static_cast<int>(k) - margin);
                        for (int x = 0; x < w_; ++x)
                            blurred[x] += weight * in[x];
                    }
                    if (steps_[until].kind == StepKind::highlightShadow)
                        for (int x = 0; x < w_; ++x)
                            blurred[x] = toneGain(blurred[x]);
                    advance(y, row, until, steps_.size(), blurred);
                    encode(y, row);
                }
            }
        });
    }

    MutableImageView picture_;
    int w_, h_;
    ColorChainBuffers::Planes& planes_;
    std::vector<Step> steps_;
    std::vector<LumaBlur> blurs_;
    int reducedFactor_ = 0; // of planes_.reduced in this run

    bool linear_ = false;
    std::array<float, 3> gain_ = {1, 1, 1};
    std::array<std::array<float, 256>, 3> decode_{};
    float recover_ = 0, lift_ = 0;
    std::unique_ptr<Table> toneTable_;
    std::array<float, 12> matrix_{};
    float unsharpAmount_ = 0, sharpenAmount_ = 0;
    float contrast_ = 1, saturation_ = 1, brightness_ = 0;
    float vibrance_ = 0;
    float vignetteInner_ = 0, vignettePerSpan_ = 1, vignetteIntensity_ = 0;
    std::array<float, 2> vignetteCentre_{};
};

} // namespace

void runColorStages(MutableImageView picture, const ColorChain& chain, ColorChainBuffers::Planes& planes) {
    if (picture.isEmpty() || !chain.changesColor()) return;
    ChainRun(picture, chain, planes).run();
}

} // namespace vexa::image
