#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::draw {

// Blurs an 8-bit coverage mask in place with three box passes each way, close
// to a Gaussian of standard deviation `sigma` pixels.
void blurMask(uint8_t* data, int width, int height, std::ptrdiff_t stride, double sigma);

} // namespace vexa::draw
