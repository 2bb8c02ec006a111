#include "platform/image/Image.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace vexa::image {
namespace {
constexpr std::ptrdiff_t rowAlignment = 64;

uint8_t* allocateZeroed(size_t bytes) {
    if (bytes == 0) return nullptr;
    void* p = std::aligned_alloc(rowAlignment, bytes);
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, bytes);
    return static_cast<uint8_t*>(p);
}
} // namespace

void Image::Free::operator()(uint8_t* p) const { std::free(p); }

Image::Image(int width, int height) {
    if (width < 0 || height < 0 || width > maxSide || height > maxSide)
        throw std::length_error("image size " + std::to_string(width) + "x" + std::to_string(height) +
                                " is out of range");
    width_ = width;
    height_ = height;
    stride_ = (static_cast<std::ptrdiff_t>(width) * 4 + rowAlignment - 1) / rowAlignment * rowAlignment;
    pixels_.reset(allocateZeroed(byteCount()));
}

Image::Image(const Image& other) : width_(other.width_), height_(other.height_), stride_(other.stride_) {
    pixels_.reset(allocateZeroed(byteCount()));
    if (byteCount()) std::memcpy(pixels_.get(), other.pixels_.get(), byteCount());
}

Image& Image::operator=(const Image& other) {
    if (this != &other) *this = Image(other);
    return *this;
}

} // namespace vexa::image
