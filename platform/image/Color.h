#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vexa::image {

// A straight (not premultiplied) colour, each component 0…1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // The colour as one BGRA premultiplied pixel, rounded to nearest.
    std::array<uint8_t, 4> premultipliedBGRA() const {
        const double a = unit(alpha);
        const auto byte = [](double v) { return static_cast<uint8_t>(std::lround(v * 255.0)); };
        return {byte(unit(blue) * a), byte(unit(green) * a), byte(unit(red) * a), byte(a)};
    }

    bool operator==(const Color&) const = default;

  private:
    // NaN counts as 0 so no component can escape 0…1.
    static double unit(double v) { return v > 0 ? std::min(v, 1.0) : 0.0; }
};

} // namespace vexa::image
