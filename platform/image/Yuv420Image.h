#pragma once

#include "platform/image/YuvConversion.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vexa::image {

// An 8-bit 4:2:0 picture in BT.709 limited range, the form the encoder takes:
// either planes of its own or a decoder's planes kept alive by `owner`. The
// chroma planes have half the width and height, rounded up, each sample
// standing for the 2 × 2 pixels it covers. Share finished pictures as
// std::shared_ptr<const Yuv420Image>.
class Yuv420Image {
  public:
    Yuv420Image() = default;
    // Black planes of their own; throws std::length_error for absurd sizes.
    Yuv420Image(int width, int height);
    // Planes owned elsewhere, alive as long as `owner` is.
    Yuv420Image(int width, int height, Yuv420Planes planes, std::shared_ptr<const void> owner);

    int width() const { return width_; }
    int height() const { return height_; }
    int chromaWidth() const { return (width_ + 1) / 2; }
    int chromaHeight() const { return (height_ + 1) / 2; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }
    // Written only through a picture no one else holds.
    const Yuv420Planes& planes() const { return planes_; }

  private:
    int width_ = 0;
    int height_ = 0;
    Yuv420Planes planes_;
    std::vector<uint8_t> storage_;
    std::shared_ptr<const void> owner_;
};

// Reuses the pictures of a producer that makes one per frame once every holder
// downstream has let go of them. Thread-safe.
class Yuv420Pool {
  public:
    // A width × height picture no one else holds, with an earlier frame's pixels.
    std::shared_ptr<Yuv420Image> take(int width, int height);

  private:
    static constexpr size_t capacity = 8;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Yuv420Image>> pictures_;
};

// BT.709 limited-range planes to BGRA (opaque), chroma repeated over its 2 × 2 pixels.
void convertFromYuv420(const Yuv420Image& source, MutableImageView target);

} // namespace vexa::image
