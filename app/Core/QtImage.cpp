/*
 * Turns a frame into a QImage that outlives it; a width or height of zero gives a null QImage.
 */
#include "app/Core/QtImage.h"

namespace vexa::app {

QImage toQImage(const image::Image& image) {
    if (image.width() <= 0 || image.height() <= 0) return {};
    const QImage view(image.data(), image.width(), image.height(), static_cast<qsizetype>(image.stride()),
                      QImage::Format_ARGB32_Premultiplied);
    // The view only borrows the frame's pixels.
    return view.copy();
}

} // namespace vexa::app
