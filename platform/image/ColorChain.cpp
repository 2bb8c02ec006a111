#include "platform/image/ColorChain.h"

#include "platform/image/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

namespace vexa::image {

struct ColorChainBuffers::Planes {
    std::vector<float> red, green, blue, luma, scratch;
    std::vector<uint8_t> turned; // the picture before straightening
    std::vector<float> reduced;  // wide blurs at a fraction of the size

    void reserve(size_t pixels) {
        for (auto* plane : {&red, &green, &blue, &luma, &scratch})
            if (plane->size() < pixels) plane->resize(pixels);
    }
};

ColorChainBuffers::ColorChainBuffers() : planes_(std::make_unique<Planes>()) {}
ColorChainBuffers::~ColorChainBuffers() = default;

bool ColorChain::changesColor() const {
    return linearLight || highlightShadow || toneCurve || colorMatrix || unsharpMask || colorControls ||
           vibrance || sharpenLuminance || vignette;
}

namespace {

constexpr float lumaRed = 0.2126f, lumaGreen = 0.7152f, lumaBlue = 0.0722f;

// ---- Box blurs ----

// Radii of three boxes whose cascade comes closest to a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4);
    const int smaller = static_cast<int>(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[i] = ((i < smaller ? lower : upper) - 1) / 2;
    return radii;
}

void boxRow(const float* in, float* out, int width, int radius) {
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    const int last = width - 1;
    float sum = in[0] * static_cast<float>(radius + 1);
    for (int k = 1; k <= radius; ++k)
        sum += in[std::min(k, last)];
    for (int x = 0; x < width; ++x) {
        out[x] = sum * scale;
        sum += in[std::min(x + radius + 1, last)] - in[std::max(x - radius, 0)];
    }
}

void boxColumns(const float* in, float* out, int width, int height, int radius) {
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    const auto row = [&](int y) { return in + static_cast<size_t>(std::clamp(y, 0, height - 1)) * width; };
    forEachRowBand(height, width, [&](int y0, int y1) {
        std::vector<float> sum(static_cast<size_t>(width), 0.0f);
        float* s = sum.data();
        const int w = width;
        for (int k = -radius; k <= radius; ++k) {
            const float* r = row(y0 + k);
            for (int x = 0; x < w; ++x)
                s[x] += r[x];
        }
        for (int y = y0; y < y1; ++y) {
            float* o = out + static_cast<size_t>(y) * width;
            const float* add = row(y + radius + 1);
            const float* drop = row(y - radius);
            for (int x = 0; x < w; ++x) {
                o[x] = s[x] * scale;
                s[x] += add[x] - drop[x];
            }
        }
    });
}

} // namespace

void gaussianBlur(float* plane, int width, int height, double sigma, float* scratch) {
    if (width <= 0 || height <= 0 || !(sigma > 0)) return;
    const auto radii = boxRadii(sigma);
    // Down the columns: plane → scratch → plane → scratch.
    float* from = plane;
    float* to = scratch;
    int passes = 0;
    for (int radius : radii)
        if (radius > 0) {
            boxColumns(from, to, width, height, radius);
            std::swap(from, to);
            ++passes;
        }
    // Along the rows, all passes per row while it is in cache, back into `plane`.
    forEachRowBand(height, width, [&](int y0, int y1) {
        std::vector<float> a(static_cast<size_t>(width)), b(static_cast<size_t>(width));
        for (int y = y0; y < y1; ++y) {
            const size_t offset = static_cast<size_t>(y) * width;
            std::memcpy(a.data(), from + offset, sizeof(float) * width);
            for (int radius : radii)
                if (radius > 0) {
                    boxRow(a.data(), b.data(), width, radius);
                    std::swap(a, b);
                }
            std::memcpy(plane + offset, a.data(), sizeof(float) * width);
        }
    });
    (void)passes;
}

namespace {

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
    const float whole = std::floor(x);
    const float f = x - whole;
    const float p =
        1 + f * (0.6931472f + f * (0.2402265f + f * (0.0555041f + f * (0.0096181f + f * 0.0013333f))));
    const int32_t bits = (static_cast<int32_t>(whole) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// Two BGRA pixels mixed by `weight` of the second (0...256), two channels
// per 32-bit word; rounded, so equal pixels stay as they are.
inline uint32_t blendPixels(uint32_t p0, uint32_t p1, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t rb = (((p0 & 0xff00ffu) * keep + (p1 & 0xff00ffu) * weight + 0x800080u) >> 8) & 0xff00ffu;
    const uint32_t ag =
        (((p0 >> 8) & 0xff00ffu) * keep + ((p1 >> 8) & 0xff00ffu) * weight + 0x800080u) & 0xff00ff00u;
    return rb | ag;
}

float clampUnit(float v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

// ---- Straightening (on 8-bit pixels, before the colour stages) ----

void straightenPicture(MutableImageView picture, const ColorChain::Straighten& turn,
                       std::vector<uint8_t>& copy) {
    const int w = picture.width, h = picture.height;
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    copy.resize(rowBytes * h);
    forEachRowBand(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(copy.data() + static_cast<size_t>(y) * rowBytes, picture.row(y), rowBytes);
    });
    const double theta = turn.degrees * std::numbers::pi / 180;
    const double scale = turn.scale > 0 ? turn.scale : 1;
    // Output p shows source mid + R(−θ)(p − mid) / scale, y downwards; along
    // a row the source position moves by (c, −s) per pixel. Positions are in
    // 1/256 pixel, weights in 1/256.
    const double c = std::cos(theta) / scale, s = std::sin(theta) / scale;
    const double midX = w / 2.0, midY = h / 2.0;
    const int32_t stepX = static_cast<int32_t>(std::lround(c * 65536)),
                  stepY = static_cast<int32_t>(std::lround(-s * 65536));
    forEachRowBand(h, w * 4, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(picture.row(y));
            const double dy = y + 0.5 - midY, dx = 0.5 - midX;
            int64_t sx = std::llround((midX + c * dx + s * dy - 0.5) * 65536);
            int64_t sy = std::llround((midY - s * dx + c * dy - 0.5) * 65536);
            for (int x = 0; x < w; ++x, sx += stepX, sy += stepY) {
                const int64_t fx = sx >> 16, fy = sy >> 16;
                const uint32_t tx = static_cast<uint32_t>((sx >> 8) & 0xff),
                               ty = static_cast<uint32_t>((sy >> 8) & 0xff);
                const int x0 = static_cast<int>(std::clamp<int64_t>(fx, 0, w - 1));
                const int x1 = static_cast<int>(std::clamp<int64_t>(fx + 1, 0, w - 1));
                const uint8_t* r0 =
                    copy.data() + static_cast<size_t>(std::clamp<int64_t>(fy, 0, h - 1)) * rowBytes;
                const uint8_t* r1 =
                    copy.data() + static_cast<size_t>(std::clamp<int64_t>(fy + 1, 0, h - 1)) * rowBytes;
                uint32_t p00, p01, p10, p11;
                std::memcpy(&p00, r0 + x0 * 4, 4);
                std::memcpy(&p01, r0 + x1 * 4, 4);
                std::memcpy(&p10, r1 + x0 * 4, 4);
                std::memcpy(&p11, r1 + x1 * 4, 4);
                out[x] = blendPixels(blendPixels(p00, p01, tx), blendPixels(p10, p11, tx), ty);
            }
        }
    });
}

// ---- The colour stages, row by row ----

struct Row {
    int y;
    float* r;
    float* g;
    float* b;
    int width;
};
using RowStep = std::function<void(const Row&)>;

float* rowOf(std::vector<float>& plane, int y, int width) {
    return plane.data() + static_cast<size_t>(y) * width;
}

void writeLuma(const Row& row, float* luma) {
    for (int x = 0; x < row.width; ++x)
        luma[x] = lumaRed * row.r[x] + lumaGreen * row.g[x] + lumaBlue * row.b[x];
}

// Adds what lies above the blurred luma, times `amount`, to each channel.
void addDetail(const Row& row, const float* luma, const float* blurred, float amount) {
    for (int x = 0; x < row.width; ++x) {
        const float detail = amount * (luma[x] - blurred[x]);
        row.r[x] += detail;
        row.g[x] += detail;
        row.b[x] += detail;
    }
}

// `blurred` = `plane` blurred by `sigma`. Wide blurs run on a copy reduced by
// averaging blocks of pixels and are read back with bilinear sampling: their
// result has no detail the reduction loses.
void blurReduced(const float* plane, float* blurred, int w, int h, double sigma,
                 std::vector<float>& reduced) {
    const int factor = sigma >= 6 ? 4 : (sigma >= 3 ? 2 : 1);
    if (factor == 1) {
        forEachRowBand(h, w, [&](int y0, int y1) {
            std::memcpy(blurred + static_cast<size_t>(y0) * w, plane + static_cast<size_t>(y0) * w,
                        sizeof(float) * w * (y1 - y0));
        });
        reduced.resize(static_cast<size_t>(w) * h);
        gaussianBlur(blurred, w, h, sigma, reduced.data());
        return;
    }
    const int lw = (w + factor - 1) / factor, lh = (h + factor - 1) / factor;
    reduced.resize(static_cast<size_t>(lw) * lh * 2);
    float* small = reduced.data();
    float* scratch = small + static_cast<size_t>(lw) * lh;
    forEachRowBand(lh, lw * factor * factor, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < lw; ++x) {
                float sum = 0;
                int count = 0;
                for (int dy = 0; dy < factor && y * factor + dy < h; ++dy)
                    for (int dx = 0; dx < factor && x * factor + dx < w; ++dx, ++count)
                        sum += plane[static_cast<size_t>(y * factor + dy) * w + x * factor + dx];
                small[static_cast<size_t>(y) * lw + x] = sum / static_cast<float>(count);
            }
    });
    gaussianBlur(small, lw, lh, sigma / factor, scratch);
    const float inverse = 1.0f / static_cast<float>(factor);
    forEachRowBand(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float sy = std::clamp((y + 0.5f) * inverse - 0.5f, 0.0f, static_cast<float>(lh - 1));
            const int yA = static_cast<int>(sy), yB = std::min(yA + 1, lh - 1);
            const float ty = sy - static_cast<float>(yA);
            const float* rowA = small + static_cast<size_t>(yA) * lw;
            const float* rowB = small + static_cast<size_t>(yB) * lw;
            float* out = blurred + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                const float sx = std::clamp((x + 0.5f) * inverse - 0.5f, 0.0f, static_cast<float>(lw - 1));
                const int xA = static_cast<int>(sx), xB = std::min(xA + 1, lw - 1);
                const float tx = sx - static_cast<float>(xA);
                const float top = rowA[xA] + (rowA[xB] - rowA[xA]) * tx;
                const float bottom = rowB[xA] + (rowB[xB] - rowB[xA]) * tx;
                out[x] = top + (bottom - top) * ty;
            }
        }
    });
}

} // namespace

void applyColorChain(MutableImageView picture, const ColorChain& chain, ColorChainBuffers& buffers) {
    if (picture.isEmpty()) return;
    auto& planes = buffers.planes();
    if (chain.straighten) straightenPicture(picture, *chain.straighten, planes.turned);
    if (!chain.changesColor()) return;

    const int w = picture.width, h = picture.height;
    planes.reserve(static_cast<size_t>(w) * h);
    // A blurred copy of the luma plane, kept in `scratch` apart from the luma itself.
    std::vector<float>& luma = planes.luma;
    std::vector<RowStep> steps;
    const auto flush = [&] {
        forEachRowBand(h, static_cast<int64_t>(w) * 8, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const Row row{y, rowOf(planes.red, y, w), rowOf(planes.green, y, w), rowOf(planes.blue, y, w),
                              w};
                for (const auto& step : steps)
                    step(row);
            }
        });
        steps.clear();
    };
    // Queues the luma of the picture so far and runs everything up to it, then
    // blurs a copy into `blurredLuma`.
    std::vector<float>& blurredLuma = planes.scratch;
    const auto blurLuma = [&](double sigma) {
        steps.push_back([&](const Row& row) { writeLuma(row, rowOf(luma, row.y, w)); });
        flush();
        blurReduced(luma.data(), blurredLuma.data(), w, h, sigma, planes.reduced);
    };

    // Decode to straight colour 0...1, with the linear-light stage folded into
    // one table per channel for opaque pixels.
    std::array<float, 3> gain = {1, 1, 1};
    if (const auto& linear = chain.linearLight) {
        gain.fill(static_cast<float>(std::exp2(linear->exposure)));
        if (linear->neutral) {
            const auto from = whiteOf(*linear->neutral);
            const auto to = whiteOf(linear->target);
            for (int c = 0; c < 3; ++c)
                gain[c] *= static_cast<float>(to[c] / from[c]);
        }
    }
    const bool linear = chain.linearLight.has_value();
    const auto inLinearLight = [gain](float v, int c) {
        return linearToSRGB(srgbToLinear(v) * gain[c]); // beyond 1 kept for the stages below
    };
    auto decode = std::make_shared<std::array<std::array<float, 256>, 3>>();
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            (*decode)[c][v] = linear ? inLinearLight(v / 255.0f, c) : v / 255.0f;
    steps.push_back([&, decode, linear, inLinearLight](const Row& row) {
        const uint8_t* p = picture.row(row.y);
        const auto& blueTable = (*decode)[2];
        const auto& greenTable = (*decode)[1];
        const auto& redTable = (*decode)[0];
        for (int x = 0; x < w; ++x) {
            const uint8_t a = p[x * 4 + 3];
            if (a == 255) {
                row.b[x] = blueTable[p[x * 4]];
                row.g[x] = greenTable[p[x * 4 + 1]];
                row.r[x] = redTable[p[x * 4 + 2]];
                continue;
            }
            const float scale = a > 0 ? 1.0f / a : 0.0f;
            float channels[3] = {p[x * 4 + 2] * scale, p[x * 4 + 1] * scale, p[x * 4] * scale};
            if (linear)
                for (int c = 0; c < 3; ++c)
                    channels[c] = inLinearLight(channels[c], c);
            row.r[x] = channels[0];
            row.g[x] = channels[1];
            row.b[x] = channels[2];
        }
    });

    if (const auto& tone = chain.highlightShadow) {
        blurLuma(std::max(tone->radius, 0.5));
        const float recover = static_cast<float>(1 - tone->highlights);
        const float lift = static_cast<float>(tone->shadows);
        steps.push_back([&, recover, lift](const Row& row) {
            const float* mask = rowOf(blurredLuma, row.y, w);
            for (int x = 0; x < row.width; ++x) {
                const float m = clampUnit(mask[x]);
                const float dark = (1 - m) * (1 - m), bright = m * m;
                // Up to 1.5 stops where the surroundings are darkest or brightest.
                const float gain = fastExp2(1.5f * (lift * dark - recover * bright));
                row.r[x] *= gain;
                row.g[x] *= gain;
                row.b[x] *= gain;
            }
        });
    }

    if (const auto& curve = chain.toneCurve) {
        auto table = std::make_shared<Table>(toneSpline(*curve), [](float v) { return v > 1 ? 1.0f : 0.0f; });
        steps.push_back([table](const Row& row) {
            for (float* channel : {row.r, row.g, row.b})
                for (int x = 0; x < row.width; ++x)
                    channel[x] = (*table)(channel[x]);
        });
    }

    if (const auto& matrix = chain.colorMatrix) {
        std::array<float, 12> m;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m[i * 4 + j] = static_cast<float>(matrix->rows[i][j]);
            m[i * 4 + 3] = static_cast<float>(matrix->bias[i]);
        }
        steps.push_back([m](const Row& row) {
            for (int x = 0; x < row.width; ++x) {
                const float r = row.r[x], g = row.g[x], b = row.b[x];
                row.r[x] = m[0] * r + m[1] * g + m[2] * b + m[3];
                row.g[x] = m[4] * r + m[5] * g + m[6] * b + m[7];
                row.b[x] = m[8] * r + m[9] * g + m[10] * b + m[11];
            }
        });
    }

    if (const auto& unsharp = chain.unsharpMask) {
        blurLuma(unsharp->radius);
        const float amount = static_cast<float>(unsharp->intensity);
        steps.push_back([&, amount](const Row& row) {
            addDetail(row, rowOf(luma, row.y, w), rowOf(blurredLuma, row.y, w), amount);
        });
    }

    if (const auto& controls = chain.colorControls) {
        const float contrast = static_cast<float>(controls->contrast);
        const float saturation = static_cast<float>(controls->saturation);
        const float brightness = static_cast<float>(controls->brightness);
        steps.push_back([=](const Row& row) {
            float* red = row.r;
            float* green = row.g;
            float* blue = row.b;
            const float offset = (brightness - 0.5f) * contrast + 0.5f;
            for (int x = 0; x < row.width; ++x) {
                const float y = lumaRed * red[x] + lumaGreen * green[x] + lumaBlue * blue[x];
                const float grey = y * (1 - saturation);
                red[x] = (grey + saturation * red[x]) * contrast + offset;
                green[x] = (grey + saturation * green[x]) * contrast + offset;
                blue[x] = (grey + saturation * blue[x]) * contrast + offset;
            }
        });
    }

    if (const auto& vibrance = chain.vibrance) {
        const float amount = static_cast<float>(vibrance->amount);
        steps.push_back([amount](const Row& row) {
            float* red = row.r;
            float* green = row.g;
            float* blue = row.b;
            const bool boost = amount > 0;
            for (int x = 0; x < row.width; ++x) {
                const float r = red[x], g = green[x], b = blue[x];
                const float chroma = clampUnit(std::max(r, std::max(g, b)) - std::min(r, std::min(g, b)));
                // Dull colours get the whole amount, fully saturated ones none.
                const float dull = 1 - chroma;
                const float factor = 1 + amount * (boost ? dull * dull : dull);
                const float y = lumaRed * r + lumaGreen * g + lumaBlue * b;
                red[x] = y + factor * (r - y);
                green[x] = y + factor * (g - y);
                blue[x] = y + factor * (b - y);
            }
        });
    }

    if (const auto& sharpen = chain.sharpenLuminance) {
        blurLuma(sharpen->radius);
        const float amount = static_cast<float>(sharpen->sharpness);
        steps.push_back([&, amount](const Row& row) {
            addDetail(row, rowOf(luma, row.y, w), rowOf(blurredLuma, row.y, w), amount);
        });
    }

    if (const auto& vignette = chain.vignette) {
        const float inner = static_cast<float>(vignette->radius * (1 - vignette->falloff));
        const float perSpan =
            static_cast<float>(1 / std::max(vignette->radius * vignette->falloff * 2, 1e-6));
        const float intensity = static_cast<float>(vignette->intensity);
        const float centreX = static_cast<float>(vignette->center.x),
                    centreY = static_cast<float>(vignette->center.y);
        steps.push_back([=](const Row& row) {
            const float dy = static_cast<float>(row.y) + 0.5f - centreY;
            for (int x = 0; x < row.width; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - centreX;
                const float t = clampUnit((std::sqrt(dx * dx + dy * dy) - inner) * perSpan);
                const float k = 1 - intensity * t * t * (3 - 2 * t);
                row.r[x] *= k;
                row.g[x] *= k;
                row.b[x] *= k;
            }
        });
    }

    // Encode: premultiplied by the picture's own alpha, rounded.
    steps.push_back([&](const Row& row) {
        uint8_t* p = picture.row(row.y);
        for (int x = 0; x < w; ++x) {
            const float a = p[x * 4 + 3];
            p[x * 4] = static_cast<uint8_t>(clampUnit(row.b[x]) * a + 0.5f);
            p[x * 4 + 1] = static_cast<uint8_t>(clampUnit(row.g[x]) * a + 0.5f);
            p[x * 4 + 2] = static_cast<uint8_t>(clampUnit(row.r[x]) * a + 0.5f);
        }
    });
    flush();
}

void applyColorChain(MutableImageView picture, const ColorChain& chain) {
    ColorChainBuffers buffers;
    applyColorChain(picture, chain, buffers);
}

} // namespace vexa::image
