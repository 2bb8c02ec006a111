#pragma once

#include "platform/image/Geometry.h"
#include "platform/image/ImageView.h"

namespace vexa::image {

// Each pixel of `target` the mean of the area of `sourceRect` (fractional
// source pixels; beyond the source's edges its outer pixels repeat) that it
// covers, in 16-bit fixed point: within one level of the exact mean for
// reductions to an eighth or more, and a constant picture stays exact.
// Premultiplied pixels stay premultiplied. Every source pixel counts, unlike
// bilinear sampling below half size. The AVX2 loops, where they run (see
// avx2Loops()), give the plain loops' bytes. Large targets are split into row bands.
// Throws std::invalid_argument for an empty source or an empty or non-finite
// rectangle.
void boxReduce(ImageView source, Rect sourceRect, MutableImageView target);

} // namespace vexa::image
