#pragma once

#include "platform/image/ColorChain.h"
#include "platform/image/ImageView.h"
#include "platform/image/TurnedMapping.h"

#include <cstdint>

namespace vexa::image {

// `source` turned clockwise (as seen) by `turn.degrees` about its centre and
// enlarged by `turn.scale`, written into `target` of the same size: bilinear
// mixing in 1/256 steps, edges repeated beyond the picture. Spread over row bands.
void straighten(ImageView source, MutableImageView target, const ColorChain::Straighten& turn);

// Where the pixels of `picture` turned by `turn` read it.
TurnedMapping turnedMapping(ImageView picture, const ColorChain::Straighten& turn);
// Row y of the turned picture, as straighten makes it.
void straightenRow(ImageView source, const TurnedMapping& mapping, int y, uint32_t* out);
// Pixels first...first + count − 1 of that row.
void straightenSpan(ImageView source, const TurnedMapping& mapping, int y, int first, int count,
                    uint32_t* out);
// Asks the cache for the source lines pixel x of turned row y reads, ahead
// of straightenSpan reading it.
void fetchTurnedPixel(ImageView source, const TurnedMapping& mapping, int y, int x);
// Row y of the turned picture, premultiplied, in float, one plane a channel:
// bilinear weights in 1/65536, each channel kept to 1/256 of a byte.
void straightenRow(ImageView source, const TurnedMapping& mapping, int y, float* red, float* green,
                   float* blue, float* alpha);

} // namespace vexa::image
