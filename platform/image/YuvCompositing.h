#pragma once

#include "platform/image/ImageView.h"
#include "platform/image/Yuv420Image.h"

namespace vexa::image {

// Lays `source` (BGRA premultiplied) with its top-left corner at (x, y) over
// `target`, its colour and alpha first scaled by `opacity` (0…1): what
// sourceOver() on the BGRA picture followed by convertToYuv420BT709() gives,
// worked out on the planes. Only the pixels `source` covers are touched, and
// its clear parts cost little. Parts outside `target` are clipped.
void sourceOver(Yuv420Image& target, ImageView source, int x = 0, int y = 0, double opacity = 1.0);

} // namespace vexa::image
