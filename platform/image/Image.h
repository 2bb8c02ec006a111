#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vexa::image {

// A BGRA 8-bit premultiplied picture: the byte layout Cairo's ARGB32 and Qt's
// Format_ARGB32_Premultiplied share on little-endian machines. Rows are padded
// to 64 bytes so SIMD row loops never straddle a row. Copies are deep; share
// finished frames as std::shared_ptr<const Image>.
class Image {
  public:
    Image() = default;
    // A transparent picture; throws std::length_error for absurd sizes.
    Image(int width, int height);
    Image(const Image& other);
    Image& operator=(const Image& other);
    Image(Image&&) noexcept = default;
    Image& operator=(Image&&) noexcept = default;

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t stride() const { return stride_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    size_t byteCount() const { return static_cast<size_t>(stride_) * static_cast<size_t>(height_); }

    uint8_t* data() { return pixels_.get(); }
    const uint8_t* data() const { return pixels_.get(); }
    uint8_t* row(int y) { return pixels_.get() + y * stride_; }
    const uint8_t* row(int y) const { return pixels_.get() + y * stride_; }

    // Largest side accepted for any picture; guards allocations driven by file headers.
    static constexpr int maxSide = 16384;

  private:
    struct Free {
        void operator()(uint8_t* p) const;
    };
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
    std::unique_ptr<uint8_t[], Free> pixels_;
};

} // namespace vexa::image
