#pragma once

#include "platform/image/Geometry.h"
#include "platform/image/Image.h"
#include "platform/image/ImageView.h"

namespace vexa::image {

enum class ScaleFilter {
    bilinear, // samples between the two nearest pixels: enlarging and mild reduction; fastest
    box,      // averages the covered pixels when reducing (bilinear when enlarging)
    lanczos,  // Lanczos-3, sharpest for reduction
};

// Resamples all of `source` to fill `target` (its pixels are replaced). The
// filters are linear, so premultiplied pixels stay premultiplied; Lanczos
// ringing is clamped so no colour component exceeds its alpha. Edges repeat
// their outer pixels. Large targets are split into row bands.
void scale(ImageView source, MutableImageView target, ScaleFilter filter);

// Resamples the part `sourceRect` of `source` (fractional source pixels) to
// fill `target`; beyond the source's edges its outer pixels repeat. Throws
// std::invalid_argument for an empty or non-finite rectangle.
void scale(ImageView source, Rect sourceRect, MutableImageView target, ScaleFilter filter);

// What scale() with the bilinear filter followed by turning the target
// clockwise (as seen) by `degrees` about its centre, enlarged by `zoom`, shows,
// sampled once from `source`: one resampling instead of two. Beyond the
// source's edges its outer pixels repeat. Throws std::invalid_argument as scale().
void scaleTurned(ImageView source, Rect sourceRect, MutableImageView target, double degrees, double zoom);

// Throws std::invalid_argument, as scale() does, for an empty `source` or an
// empty or non-finite `sourceRect`.
void checkScaleSource(ImageView source, Rect sourceRect);

// `source` resampled to width × height.
Image scaled(ImageView source, int width, int height, ScaleFilter filter);

} // namespace vexa::image
