#pragma once

#include "platform/image/Image.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vexa::image {

// Recycles frame-sized images for a producer that makes one picture per frame
// (a compositor, a decoder): a picture comes back for reuse once every holder
// downstream has released it, so a steady stream of frames allocates nothing.
// Thread-safe.
class FramePool {
  public:
    // At most `capacity` pictures are kept for reuse; more are made as needed.
    explicit FramePool(size_t capacity = 8) : capacity_(capacity) {}

    // A width × height picture no one else holds. Its pixels are those of an
    // earlier frame (or transparent when new): the caller draws all of it.
    std::shared_ptr<Image> take(int width, int height);

  private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Image>> pictures_;
    size_t capacity_;
};

} // namespace vexa::image
