#pragma once

#include "platform/image/Image.h"

#include <QImage>

namespace vexa::app {

// A deep copy of a BGRA premultiplied frame as a QImage of the same layout.
QImage toQImage(const image::Image& image);

} // namespace vexa::app
