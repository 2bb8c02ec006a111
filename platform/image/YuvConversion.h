#pragma once

#include "platform/image/ImageView.h"

#include <cstddef>
#include <cstdint>

namespace vexa::image {

// Three 8-bit planes of a 4:2:0 picture; the chroma planes have half the
// width and height, rounded up.
struct Yuv420Planes {
    uint8_t* y = nullptr;
    std::ptrdiff_t yStride = 0;
    uint8_t* u = nullptr;
    std::ptrdiff_t uStride = 0;
    uint8_t* v = nullptr;
    std::ptrdiff_t vStride = 0;
};

// BGRA premultiplied to Y′CbCr 4:2:0 with the BT.709 matrix in limited range
// (Y 16…235, Cb/Cr 16…240), the form H.264 and HEVC carry. Premultiplied
// colour is what the picture looks like over black, which is what an encoded
// frame shows. Each chroma sample averages its 2 × 2 pixels. Split into row
// bands for large pictures.
void convertToYuv420BT709(ImageView source, const Yuv420Planes& target);

} // namespace vexa::image
