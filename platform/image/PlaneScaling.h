#pragma once

#include "platform/image/Geometry.h"

#include <cstddef>
#include <cstdint>

namespace vexa::image {

// One 8-bit plane of a planar picture (luma or one chroma component).
struct PlaneView {
    const uint8_t* data = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;

    const uint8_t* row(int y) const { return data + y * stride; }
};

struct MutablePlaneView {
    uint8_t* data = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;

    uint8_t* row(int y) const { return data + y * stride; }
};

// The planar forms of scale() with the bilinear filter and of scaleTurned():
// the same sample positions, one component at a time. `sourceRect` is in the
// plane's own pixels (halved for a 4:2:0 chroma plane). Throws
// std::invalid_argument for an empty source or an empty or non-finite rectangle.
void scalePlane(PlaneView source, Rect sourceRect, MutablePlaneView target);
void scalePlaneTurned(PlaneView source, Rect sourceRect, MutablePlaneView target, double degrees,
                      double zoom);

} // namespace vexa::image
