#pragma once

#include <cstdint>

namespace vexa::image {

// Two BGRA pixels mixed by `weight` of the second (0...256), two channels
// per 32-bit word; rounded, so equal pixels stay as they are.
inline uint32_t blendPixels(uint32_t p0, uint32_t p1, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t rb = (((p0 & 0xff00ffu) * keep + (p1 & 0xff00ffu) * weight + 0x800080u) >> 8) & 0xff00ffu;
    const uint32_t ag =
        (((p0 >> 8) & 0xff00ffu) * keep + ((p1 >> 8) & 0xff00ffu) * weight + 0x800080u) & 0xff00ff00u;
    return rb | ag;
}

} // namespace vexa::image
