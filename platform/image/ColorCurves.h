#pragma once

#include "platform/image/ColorChain.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

namespace vexa::image {

// Curves and constants the colour stages share.

constexpr float lumaRed = 0.2126f, lumaGreen = 0.7152f, lumaBlue = 0.0722f;

float srgbToLinear(float v);
float linearToSRGB(float v);

// A function on 0...1 sampled finely, read with linear interpolation; inputs
// outside 0...1 go to `outside`. Each sample is kept with its step to the
// next, so one read finds both.
class Table {
  public:
    static constexpr int size = 4096;
    Table(const std::function<float(float)>& f, float (*outside)(float));
    float operator()(float v) const {
        if (!(v >= 0 && v <= 1)) return outside_(v);
        const float at = v * size;
        const int i = std::min(static_cast<int>(at), size - 1);
        const float t = at - static_cast<float>(i);
        return steps_[2 * i] + steps_[2 * i + 1] * t;
    }
    // operator() on each of `count` values in place, four at a time.
    void applyTo(float* values, int count) const;

  private:
    alignas(16) std::array<float, 2 * size> steps_; // sample i, then sample i + 1 less sample i
    float (*outside_)(float);
};

// A tone curve whose points all lie on eighths of 0...1, as the renderer
// makes them: between two eighths it is one cubic, so a value's cubic is
// picked from registers and eight values are read at once (AVX2) by fused
// multiply-adds, to within a few parts in a million of the curve. Inputs outside 0...1 go to 0 below
// and 1 above, as the tone curve's table sends them.
class EighthsCurve {
  public:
    // None when a point lies off the eighths, two points share an input (the
    // curve may jump there), or the processor has no AVX2 and fused
    // multiply-add.
    static std::optional<EighthsCurve> of(const ColorChain::ToneCurve& points);
    // The curve's value of each of `count` values (each first times its
    // `gains` where given), in place.
    void applyTo(float* values, int count, const float* gains = nullptr) const;

  private:
    float read(float v) const;

    std::array<std::array<float, 8>, 4>
        power_{};            // power_[k][eighth]: the coefficient of sᵏ, s within the eighth
    bool zeroToOne_ = false; // from 0 at 0 to 1 at 1, so its ends are what the outside rule gives
};

// Linear sRGB of the white of a black body (or daylight) of `kelvin`, shifted
// towards green by `tint`, with its luminance 1.
std::array<double, 3> whiteOf(ColorChain::WhitePoint white);

// Monotone cubic through the points (Fritsch–Carlson), sampled for a table.
std::function<float(float)> toneSpline(const ColorChain::ToneCurve& points);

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

inline float clampUnit(float v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

} // namespace vexa::image
