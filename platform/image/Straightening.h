#pragma once

#include "platform/image/ColorChain.h"
#include "platform/image/ImageView.h"

namespace vexa::image {

// `source` turned clockwise (as seen) by `turn.degrees` about its centre and
// enlarged by `turn.scale`, written into `target` of the same size: bilinear
// mixing in 1/256 steps, edges repeated beyond the picture. Spread over row bands.
void straighten(ImageView source, MutableImageView target, const ColorChain::Straighten& turn);

} // namespace vexa::image
