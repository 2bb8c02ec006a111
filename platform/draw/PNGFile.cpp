/*
 * Hands a picture's pixels to Cairo in place, without a copy, and turns an empty picture or a
 * failed write into an exception.
 */
#include "platform/draw/PNGFile.h"

#include <cairo.h>
#include <stdexcept>

namespace vexa::draw {

void writePNG(const image::Image& picture, const std::filesystem::path& file) {
    if (picture.isEmpty()) throw std::runtime_error("cannot write an empty picture to " + file.string());
    // Cairo only reads the pixels when writing.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<uint8_t*>(picture.data()), CAIRO_FORMAT_ARGB32, picture.width(), picture.height(),
        static_cast<int>(picture.stride()));
    // The status is kept until the surface is destroyed, so the surface is released on failure
    // too.
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + file.string() + ": " + cairo_status_to_string(status));
}

} // namespace vexa::draw
