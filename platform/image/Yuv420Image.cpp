/*
 * Holds 4:2:0 pictures, recycles them and turns them into BGRA. A picture either cuts one block of
 * its own into Y, U and V planes or takes planes from elsewhere together with the owner that keeps
 * them alive. The conversion reads both kinds through planes().
 */
#include "platform/image/Yuv420Image.h"

#include "platform/image/Image.h"

#include <cstring>
#include <libyuv/convert_argb.h>
#include <stdexcept>
#include <utility>

namespace vexa::image {

Yuv420Image::Yuv420Image(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0 || width > Image::maxSide || height > Image::maxSide)
        throw std::length_error("picture of " + std::to_string(width) + "x" + std::to_string(height));
    // Widened before multiplying, so the product is not formed in int. A 5 × 3 picture takes 15
    // luma bytes and 3 × 2 for each chroma plane, 27 in all.
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma = static_cast<size_t>(chromaWidth()) * chromaHeight();
    storage_.resize(luma + 2 * chroma);
    std::memset(storage_.data(), 16, luma);
    std::memset(storage_.data() + luma, 128, 2 * chroma);
    planes_ = {storage_.data(), width, storage_.data() + luma, chromaWidth(), storage_.data() + luma + chroma,
               chromaWidth()};
}

Yuv420Image::Yuv420Image(int width, int height, Yuv420Planes planes, std::shared_ptr<const void> owner)
    : width_(width), height_(height), planes_(planes), owner_(std::move(owner)) {}

std::shared_ptr<Yuv420Image> Yuv420Pool::take(int width, int height) {
    std::lock_guard lock(mutex_);
    // A count of 1 means only the pool holds the picture; copies out of the pool are made under
    // this lock, so no other caller can take it meanwhile.
    for (const auto& picture : pictures_)
        if (picture.use_count() == 1 && picture->width() == width && picture->height() == height)
            return picture;
    auto picture = std::make_shared<Yuv420Image>(width, height);
    // Beyond capacity the picture goes out unpooled and is freed by its last holder.
    if (pictures_.size() < capacity) pictures_.push_back(picture);
    return picture;
}

void convertFromYuv420(const Yuv420Image& source, MutableImageView target) {
    if (source.width() != target.width || source.height() != target.height)
        throw std::invalid_argument("converting planes to a picture of another size");
    const Yuv420Planes& p = source.planes();
    libyuv::I420ToARGBMatrix(p.y, static_cast<int>(p.yStride), p.u, static_cast<int>(p.uStride), p.v,
                             static_cast<int>(p.vStride), target.data, static_cast<int>(target.stride),
                             &libyuv::kYuvH709Constants, target.width, target.height);
}

} // namespace vexa::image
