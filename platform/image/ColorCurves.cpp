#include "platform/image/ColorCurves.h"

#include "platform/image/VectorChoice.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vexa::image {

float srgbToLinear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
float linearToSRGB(float v) {
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

Table::Table(const std::function<float(float)>& f, float (*outside)(float)) : outside_(outside) {
    float next = f(0);
    for (int i = 0; i < size; ++i) {
        const float sample = next;
        next = f(static_cast<float>(i + 1) / size);
        steps_[2 * i] = sample;
        steps_[2 * i + 1] = next - sample;
    }
}

void Table::applyTo(float* values, int count) const {
    int x = 0;
#if defined(__SSE2__)
    // The same arithmetic as operator(), with the samples gathered pair by
    // pair; lanes outside 0...1 are put right one by one afterwards.
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), scale = _mm_set1_ps(size),
                 lastCell = _mm_set1_ps(size - 1);
    alignas(16) int32_t cells[4];
    const auto pair = [&](int lane) {
        return reinterpret_cast<const __m64*>(steps_.data() + 2 * cells[lane]);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128 v = _mm_loadu_ps(values + x);
        const int inside = _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmple_ps(v, one)));
        const __m128 at = _mm_mul_ps(_mm_min_ps(_mm_max_ps(v, zero), one), scale);
        const __m128i cell = _mm_cvttps_epi32(_mm_min_ps(at, lastCell));
        _mm_store_si128(reinterpret_cast<__m128i*>(cells), cell);
        const __m128 t = _mm_sub_ps(at, _mm_cvtepi32_ps(cell));
        const __m128 low = _mm_loadh_pi(_mm_loadl_pi(zero, pair(0)), pair(1));
        const __m128 high = _mm_loadh_pi(_mm_loadl_pi(zero, pair(2)), pair(3));
        const __m128 sample = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 step = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        const float outsideValues[4] = {values[x], values[x + 1], values[x + 2], values[x + 3]};
        _mm_storeu_ps(values + x, _mm_add_ps(sample, _mm_mul_ps(step, t)));
        if (inside != 0xf)
            for (int lane = 0; lane < 4; ++lane)
                if (!(inside & (1 << lane))) values[x + lane] = outside_(outsideValues[lane]);
    }
#endif
    for (; x < count; ++x)
        values[x] = (*this)(values[x]);
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// Eight values from `x` on, each times its gain when there are `gains`.
__attribute__((target("avx2"), always_inline)) inline __m256 scaledValues(const float* values,
                                                                          const float* gains, int x) {
    const __m256 v = _mm256_loadu_ps(values + x);
    return gains ? _mm256_mul_ps(v, _mm256_loadu_ps(gains + x)) : v;
}

// Eighth `cell`'s cubic at `at` on eight values, s = at − cell (1 at the
// very top), by fused multiply-adds as EighthsCurve::read works it.
__attribute__((target("avx2,fma"), always_inline)) inline __m256
eighthAtEight(__m256 at, __m256i cell, __m256 c0, __m256 c1, __m256 c2, __m256 c3) {
    const __m256 s = _mm256_sub_ps(at, _mm256_cvtepi32_ps(cell));
    __m256 value = _mm256_fmadd_ps(_mm256_permutevar8x32_ps(c3, cell), s, _mm256_permutevar8x32_ps(c2, cell));
    value = _mm256_fmadd_ps(value, s, _mm256_permutevar8x32_ps(c1, cell));
    return _mm256_fmadd_ps(value, s, _mm256_permutevar8x32_ps(c0, cell));
}

// EighthsCurve::read on eight values at a time from `x`, each eighth's
// coefficients picked by a permute; returns where fewer than eight are left.
// A curve from 0 to 1 reads values outside 0...1 at its ends, as the
// outside rule does, so they are only held to 0...1 (1 itself just below,
// in the last eighth).
__attribute__((target("avx2,fma"))) int readEighthsAvx2(const std::array<std::array<float, 8>, 4>& power,
                                                        bool zeroToOne, float* values, const float* gains,
                                                        int x, int count) {
    const __m256 c0 = _mm256_loadu_ps(power[0].data()), c1 = _mm256_loadu_ps(power[1].data()),
                 c2 = _mm256_loadu_ps(power[2].data()), c3 = _mm256_loadu_ps(power[3].data());
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), eight = _mm256_set1_ps(8),
                 lastCell = _mm256_set1_ps(7);
    if (zeroToOne) {
        const __m256 belowOne = _mm256_set1_ps(std::nextafter(1.0f, 0.0f));
        for (; x + 8 <= count; x += 8) {
            // max before min sends NaN to 0, as the outside rule does.
            const __m256 v = _mm256_min_ps(_mm256_max_ps(scaledValues(values, gains, x), zero), belowOne);
            const __m256 at = _mm256_mul_ps(v, eight);
            _mm256_storeu_ps(values + x, eighthAtEight(at, _mm256_cvttps_epi32(at), c0, c1, c2, c3));
        }
        return x;
    }
    for (; x + 8 <= count; x += 8) {
        const __m256 v = scaledValues(values, gains, x);
        const __m256 inside =
            _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_GE_OQ), _mm256_cmp_ps(v, one, _CMP_LE_OQ));
        const __m256 at = _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(v, zero), one), eight);
        const __m256 value =
            eighthAtEight(at, _mm256_cvttps_epi32(_mm256_min_ps(at, lastCell)), c0, c1, c2, c3);
        const __m256 outside = _mm256_and_ps(_mm256_cmp_ps(v, one, _CMP_GT_OQ), one);
        _mm256_storeu_ps(values + x, _mm256_blendv_ps(outside, value, inside));
    }
    return x;
}

// GCC 12's AVX-512 intrinsics pass an unset "undefined" vector to the masked
// forms they are built on, and it warns of that vector (its bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define VEXA_AVX512_INLINE __attribute__((target("avx512f"), always_inline)) inline

// Sixteen values from `x` on, each times its gain when there are `gains`.
VEXA_AVX512_INLINE __m512 scaledSixteen(const float* values, const float* gains, int x) {
    const __m512 v = _mm512_loadu_ps(values + x);
    return gains ? _mm512_mul_ps(v, _mm512_loadu_ps(gains + x)) : v;
}

// eighthAtEight on sixteen values, the coefficients in the first eight
// lanes of c0...c3.
VEXA_AVX512_INLINE __m512 eighthAt(__m512 at, __m512i cell, __m512 c0, __m512 c1, __m512 c2, __m512 c3) {
    const __m512 s = _mm512_sub_ps(at, _mm512_cvtepi32_ps(cell));
    __m512 value = _mm512_fmadd_ps(_mm512_permutexvar_ps(cell, c3), s, _mm512_permutexvar_ps(cell, c2));
    value = _mm512_fmadd_ps(value, s, _mm512_permutexvar_ps(cell, c1));
    return _mm512_fmadd_ps(value, s, _mm512_permutexvar_ps(cell, c0));
}

// readEighthsAvx2's arithmetic on sixteen values at a time; returns where
// fewer than sixteen are left.
__attribute__((target("avx512f"))) int readEighthsAvx512(const std::array<std::array<float, 8>, 4>& power,
                                                         bool zeroToOne, float* values, const float* gains,
                                                         int x, int count) {
    const __m512 c0 = _mm512_castps256_ps512(_mm256_loadu_ps(power[0].data())),
                 c1 = _mm512_castps256_ps512(_mm256_loadu_ps(power[1].data())),
                 c2 = _mm512_castps256_ps512(_mm256_loadu_ps(power[2].data())),
                 c3 = _mm512_castps256_ps512(_mm256_loadu_ps(power[3].data()));
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1), eight = _mm512_set1_ps(8),
                 lastCell = _mm512_set1_ps(7);
    if (zeroToOne) {
        const __m512 belowOne = _mm512_set1_ps(std::nextafter(1.0f, 0.0f));
        for (; x + 16 <= count; x += 16) {
            const __m512 at = _mm512_mul_ps(
                _mm512_min_ps(_mm512_max_ps(scaledSixteen(values, gains, x), zero), belowOne), eight);
            _mm512_storeu_ps(values + x, eighthAt(at, _mm512_cvttps_epi32(at), c0, c1, c2, c3));
        }
        return x;
    }
    for (; x + 16 <= count; x += 16) {
        const __m512 v = scaledSixteen(values, gains, x);
        const __mmask16 inside =
            _mm512_cmp_ps_mask(v, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask(v, one, _CMP_LE_OQ);
        const __m512 at = _mm512_mul_ps(_mm512_min_ps(_mm512_max_ps(v, zero), one), eight);
        const __m512 value = eighthAt(at, _mm512_cvttps_epi32(_mm512_min_ps(at, lastCell)), c0, c1, c2, c3);
        const __m512 outside = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(v, one, _CMP_GT_OQ), one);
        _mm512_storeu_ps(values + x, _mm512_mask_blend_ps(inside, outside, value));
    }
    return x;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace
#endif

std::optional<EighthsCurve> EighthsCurve::of(const ColorChain::ToneCurve& points) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (!avx2Loops() || !__builtin_cpu_supports("fma")) return std::nullopt;
    for (size_t i = 0; i < points.size(); ++i) {
        const double eighths = points[i].x * 8;
        if (!(eighths >= 0 && eighths <= 8) || eighths != std::round(eighths)) return std::nullopt;
        if (i > 0 && !(points[i].x > points[i - 1].x)) return std::nullopt;
    }
    // Each eighth is one cubic of the spline: the one through its values at
    // s = 0, ⅓, ⅔ and 1, from their differences.
    const auto spline = toneSpline(points);
    EighthsCurve curve;
    curve.zeroToOne_ = spline(0) == 0 && spline(1) == 1;
    for (int cell = 0; cell < 8; ++cell) {
        std::array<double, 4> f{};
        for (int j = 0; j < 4; ++j)
            f[j] = spline(static_cast<float>((cell + j / 3.0) / 8));
        const double d1 = f[1] - f[0], d2 = f[2] - 2 * f[1] + f[0], d3 = f[3] - 3 * f[2] + 3 * f[1] - f[0];
        // In u = 3s: f0 + d1·u + d2·u(u − 1)/2 + d3·u(u − 1)(u − 2)/6.
        const std::array<double, 4> inU = {f[0], d1 - d2 / 2 + d3 / 3, d2 / 2 - d3 / 2, d3 / 6};
        for (int k = 0; k < 4; ++k)
            curve.power_[k][cell] = static_cast<float>(inU[k] * std::pow(3.0, k));
    }
    return curve;
#else
    (void)points;
    return std::nullopt;
#endif
}

float EighthsCurve::read(float v) const {
    if (!(v >= 0 && v <= 1)) return v > 1 ? 1.0f : 0.0f;
    const float at = v * 8;
    const int cell = std::min(static_cast<int>(at), 7);
    const float s = at - static_cast<float>(cell);
    // Fused, as the vector loops read it, so every width gives the same floats.
    return std::fma(std::fma(std::fma(power_[3][cell], s, power_[2][cell]), s, power_[1][cell]), s,
                    power_[0][cell]);
}

void EighthsCurve::applyTo(float* values, int count, const float* gains) const {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx512Loops()) x = readEighthsAvx512(power_, zeroToOne_, values, gains, x, count);
    x = readEighthsAvx2(power_, zeroToOne_, values, gains, x, count);
#endif
    for (; x < count; ++x)
        values[x] = read(gains ? values[x] * gains[x] : values[x]);
}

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

} // namespace vexa::image
