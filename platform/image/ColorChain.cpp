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

const Table& toLinear() {
    static const Table table(srgbToLinear,
                             [](float v) { return v > 1 ? srgbToLinear(v) : (v < 0 ? 0.0f : 0.0f); });
    return table;
}
const Table& toSRGB() {
    static const Table table(linearToSRGB, [](float v) { return v > 1 ? linearToSRGB(v) : 0.0f; });
    return table;
}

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

float clampUnit(float v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

// ---- Straightening (on 8-bit pixels, before the colour stages) ----

void straightenPicture(MutableImageView picture, const ColorChain::Straighten& turn,
                       std::vector<uint8_t>& copy) {
    const int w = picture.width, h = picture.height;
    copy.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(copy.data() + static_cast<size_t>(y) * w * 4, picture.row(y), static_cast<size_t>(w) * 4);
    const double theta = turn.degrees * std::numbers::pi / 180;
    const double scale = turn.scale > 0 ? turn.scale : 1;
    // Output p shows source mid + R(−θ)(p − mid) / scale, y downwards.
    const double c = std::cos(theta) / scale, s = std::sin(theta) / scale;
    const double midX = w / 2.0, midY = h / 2.0;
    forEachRowBand(h, w * 4, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* out = picture.row(y);
            const double dy = y + 0.5 - midY;
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - midX;
                const double sx = midX + c * dx + s * dy - 0.5;
                const double sy = midY - s * dx + c * dy - 0.5;
                const double fx = std::floor(sx), fy = std::floor(sy);
                const float tx = static_cast<float>(sx - fx), ty = static_cast<float>(sy - fy);
                const int x0 = std::clamp(static_cast<int>(fx), 0, w - 1),
                          x1 = std::clamp(static_cast<int>(fx) + 1, 0, w - 1);
                const int yA = std::clamp(static_cast<int>(fy), 0, h - 1),
                          yB = std::clamp(static_cast<int>(fy) + 1, 0, h - 1);
                const uint8_t* r0 = copy.data() + static_cast<size_t>(yA) * w * 4;
                const uint8_t* r1 = copy.data() + static_cast<size_t>(yB) * w * 4;
                for (int k = 0; k < 4; ++k) {
                    const float top = r0[x0 * 4 + k] + (r0[x1 * 4 + k] - r0[x0 * 4 + k]) * tx;
                    const float bottom = r1[x0 * 4 + k] + (r1[x1 * 4 + k] - r1[x0 * 4 + k]) * tx;
                    out[x * 4 + k] = static_cast<uint8_t>(top + (bottom - top) * ty + 0.5f);
                }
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
    std::vector<float> blurred; // only when a stage needs the luma kept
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
    std::vector<float> spare;
    const auto blurLuma = [&](double sigma) {
        steps.push_back([&](const Row& row) {
            float* l = rowOf(luma, row.y, w);
            writeLuma(row, l);
            std::memcpy(rowOf(blurredLuma, row.y, w), l, sizeof(float) * w);
        });
        flush();
        spare.resize(static_cast<size_t>(w) * h);
        gaussianBlur(blurredLuma.data(), w, h, sigma, spare.data());
    };
    (void)blurred;

    // Decode: straight colour 0...1.
    steps.push_back([&](const Row& row) {
        const uint8_t* p = picture.row(row.y);
        for (int x = 0; x < w; ++x) {
            const float a = p[x * 4 + 3];
            const float scale = a > 0 ? 1.0f / a : 0.0f;
            row.b[x] = p[x * 4] * scale;
            row.g[x] = p[x * 4 + 1] * scale;
            row.r[x] = p[x * 4 + 2] * scale;
        }
    });

    if (const auto& linear = chain.linearLight) {
        std::array<float, 3> gain;
        gain.fill(static_cast<float>(std::exp2(linear->exposure)));
        if (linear->neutral) {
            const auto from = whiteOf(*linear->neutral);
            const auto to = whiteOf(linear->target);
            for (int c = 0; c < 3; ++c)
                gain[c] *= static_cast<float>(to[c] / from[c]);
        }
        steps.push_back([gain](const Row& row) {
            const Table& in = toLinear();
            const Table& out = toSRGB();
            float* channels[3] = {row.r, row.g, row.b};
            for (int c = 0; c < 3; ++c)
                for (int x = 0; x < row.width; ++x)
                    channels[c][x] = out(in(channels[c][x]) * gain[c]);
        });
    }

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
                const float gain = std::exp2(1.5f * (lift * dark - recover * bright));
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
            for (int x = 0; x < row.width; ++x) {
                const float y = lumaRed * row.r[x] + lumaGreen * row.g[x] + lumaBlue * row.b[x];
                float* channels[3] = {row.r + x, row.g + x, row.b + x};
                for (float* c : channels)
                    *c = (y + saturation * (*c - y) + brightness - 0.5f) * contrast + 0.5f;
            }
        });
    }

    if (const auto& vibrance = chain.vibrance) {
        const float amount = static_cast<float>(vibrance->amount);
        steps.push_back([amount](const Row& row) {
            for (int x = 0; x < row.width; ++x) {
                const float r = row.r[x], g = row.g[x], b = row.b[x];
                const float chroma = clampUnit(std::max({r, g, b}) - std::min({r, g, b}));
                // Dull colours get the whole amount, fully saturated ones none.
                const float factor = 1 + amount * (amount > 0 ? (1 - chroma) * (1 - chroma) : 1 - chroma);
                const float y = lumaRed * r + lumaGreen * g + lumaBlue * b;
                row.r[x] = y + factor * (r - y);
                row.g[x] = y + factor * (g - y);
                row.b[x] = y + factor * (b - y);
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
        const double inner = vignette->radius * (1 - vignette->falloff);
        const double span = std::max(vignette->radius * vignette->falloff * 2, 1e-6);
        const float intensity = static_cast<float>(vignette->intensity);
        const Point centre = vignette->center;
        steps.push_back([=](const Row& row) {
            const double dy = row.y + 0.5 - centre.y;
            for (int x = 0; x < row.width; ++x) {
                const double dx = x + 0.5 - centre.x;
                const float t = clampUnit(static_cast<float>((std::sqrt(dx * dx + dy * dy) - inner) / span));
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
