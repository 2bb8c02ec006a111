#pragma once

#include "platform/image/Image.h"

#include <cstddef>
#include <cstdint>

namespace vexa::image {

// A rectangle of whole pixels, origin at the top left.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    // The common part; empty when they do not overlap.
    PixelRect intersection(const PixelRect& other) const;
    bool operator==(const PixelRect&) const = default;
};

// A read-only window on BGRA premultiplied pixels owned elsewhere. Cropping is
// a view of a sub-rectangle: no pixels are copied.
struct ImageView {
    const uint8_t* data = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    const uint8_t* row(int y) const { return data + y * stride; }
    // The part of this view inside `rect` (view coordinates), clamped to the view.
    ImageView cropped(PixelRect rect) const;
};

// A writable window on BGRA premultiplied pixels owned elsewhere.
struct MutableImageView {
    uint8_t* data = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    uint8_t* row(int y) const { return data + y * stride; }
    MutableImageView cropped(PixelRect rect) const;
    operator ImageView() const { return {data, stride, width, height}; }
};

ImageView view(const Image& image);
MutableImageView mutableView(Image& image);

// A new image holding a copy of the view's pixels.
Image copy(ImageView source);
// The pixels of `source` written over `target`, of the same size
// (std::invalid_argument otherwise).
void copyPixels(ImageView source, MutableImageView target);
// A copy of the part of `image` inside `rect`, clamped to the image.
Image cropped(const Image& image, PixelRect rect);

} // namespace vexa::image
