#include "platform/image/FramePool.h"

#include <algorithm>

namespace vexa::image {

std::shared_ptr<Image> FramePool::take(int width, int height) {
    std::lock_guard lock(mutex_);
    // Pictures of another size will not be asked for again.
    std::erase_if(pictures_, [&](const auto& p) { return p->width() != width || p->height() != height; });
    for (const auto& picture : pictures_)
        if (picture.use_count() == 1) return picture;
    auto picture = std::make_shared<Image>(width, height);
    if (pictures_.size() < capacity_) pictures_.push_back(picture);
    return picture;
}

} // namespace vexa::image
