/*
 * Cuts and copies windows on BGRA pixels. Cropping clamps a rectangle to the view and moves only
 * the data pointer, so the views borrow memory that the image must keep alive. Pixels are
 * duplicated only in copyPixels, which copy calls after allocating an image of the view's size.
 */
#include "platform/image/ImageView.h"

#include "platform/image/RowBands.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vexa::image {
namespace {

PixelRect clampTo(PixelRect rect, int width, int height) {
    // In a 100 × 100 view, {-10, 5, 30, 20} becomes {0, 5, 20, 20}.
    const PixelRect clamped = rect.intersection({0, 0, width, height});
    return clamped.isEmpty() ? PixelRect{} : clamped;
}

} // namespace

PixelRect PixelRect::intersection(const PixelRect& other) const {
    const int64_t left = std::max(x, other.x);
    const int64_t top = std::max(y, other.y);
    // The far edges are summed in 64 bits, since x + width can exceed an int; the overlap itself
    // is no wider than either rectangle, so it fits.
    const int64_t right = std::min(int64_t{x} + width, int64_t{other.x} + other.width);
    const int64_t bottom = std::min(int64_t{y} + height, int64_t{other.y} + other.height);
    if (right <= left || bottom <= top) return {static_cast<int>(left), static_cast<int>(top), 0, 0};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

ImageView ImageView::cropped(PixelRect rect) const {
    const PixelRect r = clampTo(rect, width, height);
    if (r.isEmpty()) return {};
    // The parent's stride stays, as rows of the crop still lie that far apart; 4 is the bytes per
    // pixel.
    return {data + r.y * stride + r.x * 4, stride, r.width, r.height};
}

MutableImageView MutableImageView::cropped(PixelRect rect) const {
    const PixelRect r = clampTo(rect, width, height);
    if (r.isEmpty()) return {};
    return {data + r.y * stride + r.x * 4, stride, r.width, r.height};
}

ImageView view(const Image& image) {
    return {image.data(), image.stride(), image.width(), image.height()};
}

MutableImageView mutableView(Image& image) {
    return {image.data(), image.stride(), image.width(), image.height()};
}

Image copy(ImageView source) {
    if (source.isEmpty()) return {};
    Image result(source.width, source.height);
    copyPixels(source, mutableView(result));
    return result;
}

void copyPixels(ImageView source, MutableImageView target) {
    if (source.width != target.width || source.height != target.height)
        throw std::invalid_argument("copying pixels needs two pictures of one size");
    forEachRowBand(source.height, source.width, [&](int y0, int y1) {
        // Row by row, because the strides may differ; padding is left untouched.
        for (int y = y0; y < y1; ++y)
            std::memcpy(target.row(y), source.row(y), static_cast<size_t>(source.width) * 4);
    });
}

Image cropped(const Image& image, PixelRect rect) {
    return copy(view(image).cropped(rect));
}

} // namespace vexa::image
