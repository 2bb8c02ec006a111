#pragma once

#include "platform/image/Color.h"
#include "platform/image/Image.h"
#include "platform/image/ImageView.h"

namespace vexa::image {

// Pixel operations on BGRA premultiplied images. Results are rounded to
// nearest, so compositing on 8 bits never drifts (an opaque pixel stays
// opaque, a transparent source leaves the target unchanged). Large images are
// split into row bands across the shared worker pool.

// Every pixel of `target` set to `color`.
void fill(MutableImageView target, Color color);

// A width × height image of one colour.
Image solidImage(int width, int height, Color color);

// Lays `source` with its top-left corner at (x, y) of `target` (source-over),
// its colour and alpha first scaled by `opacity` (0…1). Parts outside `target`
// are clipped.
void sourceOver(MutableImageView target, ImageView source, int x = 0, int y = 0, double opacity = 1.0);

// Dissolve: from × (1 − factor) + to × factor, per component, into `result`.
// All three must have the same size (std::invalid_argument otherwise);
// `result` may alias either input.
void mix(ImageView from, ImageView to, double factor, MutableImageView result);
Image mixed(ImageView from, ImageView to, double factor);

} // namespace vexa::image
