/*
 * Computes a Hann window; dividing by count rather than count - 1 makes it periodic, so count 4
 * gives 0, 0.8165, 1.633, 0.8165.
 */
#include "platform/dsp/Window.h"

#include <cmath>
#include <numbers>

namespace vexa::dsp {

std::vector<float> normalizedHannWindow(std::size_t count) {
    std::vector<float> window(count);
    for (std::size_t n = 0; n < count; ++n)
        window[n] = static_cast<float>(0.8165 * (1 - std::cos(2 * std::numbers::pi * static_cast<double>(n) /
                                                              static_cast<double>(count))));
    return window;
}

} // namespace vexa::dsp
