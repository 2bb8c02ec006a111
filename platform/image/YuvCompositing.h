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

// Takes the pixels of `area` `amount` (0…1) of the way to black: what
// fadeTowards() on those BGRA pixels followed by convertToYuv420BT709() gives.
// A chroma sample only partly inside is faded by the share of its pixels
// inside, as the conversion averages them.
void fadeTowardsBlack(Yuv420Image& target, PixelRect area, double amount);

} // namespace vexa::image
