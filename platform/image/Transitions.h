#pragma once

#include "platform/image/Color.h"
#include "platform/image/Image.h"
#include "platform/image/ImageView.h"

namespace vexa::image {

// Picture operations of clip transitions and fades, on BGRA premultiplied
// frames, split into row bands.

// Every pixel moved `amount` (0...1) of the way towards `color`.
void fadeTowards(MutableImageView picture, Color color, double amount);

// Colour scaled by 2^ev (an exposure change of `ev` stops), held to the alpha.
void exposureAdjust(MutableImageView picture, double ev);

// A sideways slide: `from` moved left by `shift` pixels, `to` entering from the
// right edge so its left edge lies at width − shift, then blurred along the rows
// by `blurRadius` pixels (none at 0.5 or less; edges repeat). All three views
// have one size; `result` may be `from`.
void whipFrame(ImageView from, ImageView to, double shift, double blurRadius, MutableImageView result);

// Working pictures of the zoom, kept by a caller that draws it on every frame
// so that no frame allocates.
struct ZoomBuffers {
    Image picture, magnified;
};

// A zoom through the middle: `from` magnified `fromScale` times and `to`
// `toScale` times about the centre (edges repeat), dissolved by `mix` (0: from,
// 1: to), then blurred along the rays from the centre so a corner streaks by
// `blurAmount` pixels (none at 0.5 or less). All three views have one size;
// `result` may be either input.
void zoomFrame(ImageView from, double fromScale, ImageView to, double toScale, double mix, double blurAmount,
               MutableImageView result, ZoomBuffers& buffers);

} // namespace vexa::image
