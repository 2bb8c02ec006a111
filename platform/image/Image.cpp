#include "platform/image/Image.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace vexa::image {
namespace {
constexpr std::ptrdiff_t rowAlignment = 64;

// Plain malloc plus manual alignment: glibc's aligned allocations of frame
// size are fresh mappings every time, so each new frame would pay thousands of
// page faults, while malloc reuses freed frames. The byte before the aligned
// block holds its distance from the allocation.
uint8_t* allocateZeroed(size_t bytes) {
    if (bytes == 0) return nullptr;
    auto* raw = static_cast<uint8_t*>(std::malloc(bytes + rowAlignment));
    if (!raw) throw std::bad_alloc();
    const auto address = reinterpret_cast<uintptr_t>(raw);
    uint8_t* aligned = raw + (rowAlignment - address % rowAlignment);
    aligned[-1] = static_cast<uint8_t>(aligned - raw);
    std::memset(aligned, 0, bytes);
    return aligned;
}
} // namespace

void Image::Free::operator()(uint8_t* p) const {
    if (p) std::free(p - p[-1]);
}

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
