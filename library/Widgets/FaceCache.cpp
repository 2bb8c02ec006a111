#include "Widgets/FaceCache.h"

namespace vexa {

Picture FaceCache::get(const std::string& key, const std::function<Picture()>& make) const {
    {
        std::lock_guard guard(lock_);
        if (auto found = faces_.find(key); found != faces_.end()) return found->second;
    }
    // Drawn outside the lock; two threads may both draw a new face, the first stored wins.
    Picture face = make();
    std::lock_guard guard(lock_);
    return faces_.emplace(key, std::move(face)).first->second;
}

Picture paintWithFace(double width, double height, const FaceCache* faces, const std::string& key,
                      const std::function<void(draw::Canvas&)>& face,
                      const std::function<void(draw::Canvas&)>& moving) {
    std::optional<draw::Canvas> canvas;
    if (faces) {
        const Picture cached = faces->get(key, [&]() -> Picture {
            auto faceCanvas = Paint::context(width, height);
            if (!faceCanvas) return nullptr;
            face(*faceCanvas);
            return Paint::finish(*faceCanvas);
        });
        if (cached) canvas = Paint::context(*cached);
    } else {
        canvas = Paint::context(width, height);
        if (canvas) face(*canvas);
    }
    if (!canvas) return nullptr;
    moving(*canvas);
    return Paint::finish(*canvas);
}

} // namespace vexa
