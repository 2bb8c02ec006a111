#pragma once

#include "platform/image/Image.h"
#include "platform/image/ImageView.h"

namespace vexa::image {

// A picture stored in EXIF orientation 1...8 turned upright (5...8 swap width
// and height); any other value gives an unchanged copy.
Image oriented(ImageView source, int orientation);

} // namespace vexa::image
