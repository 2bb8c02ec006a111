#pragma once

#include "Render/ImageAdjustments.h"
#include "platform/image/ColorChain.h"

namespace vexa {

// The colour chain that renders `adjustments` on a picture filling `extent`:
// every stage whose values change nothing is left out, so the identity gives
// an empty chain and straightening alone one geometric step.
image::ColorChain colorChain(const ImageAdjustments& adjustments, image::Size extent);

// Renders `adjustments` on `picture` in place (BGRA premultiplied): the
// picture is the extent, its centre the centre of the straightening and the
// vignette. Nothing happens for the identity or an empty picture.
void applyAdjustments(const ImageAdjustments& adjustments, image::MutableImageView picture,
                      image::ColorChainBuffers& buffers);

} // namespace vexa
