/*
 * Keeps drawn pictures by key and recycles the pixel memory of finished frames. paintWithFace()
 * gets the still face from the cache, canvasOver() copies it into a canvas, the moving parts go on
 * top, and finish() wraps the result in a picture whose deleter hands the bitmap back. Faces and
 * spare bitmaps have a lock each, and no method holds both at once.
 */
#include "Widgets/FaceCache.h"

#include <cstring>

namespace vexa {

FaceCache::FaceCache() : bitmaps_(std::make_shared<Bitmaps>()) {}

Picture FaceCache::get(const std::string& key, const std::function<Picture()>& make) const {
    {
        std::lock_guard guard(lock_);
        if (auto found = faces_.find(key); found != faces_.end()) return found->second;
    }
    // Drawn outside the lock; two threads may both draw a new face, the first stored wins.
    Picture face = make();
    std::lock_guard guard(lock_);
    // emplace leaves an existing entry alone, so a thread that lost the race returns the stored
    // face and drops its own. A null picture is stored as well.
    return faces_.emplace(key, std::move(face)).first->second;
}

std::optional<draw::Canvas> FaceCache::canvasOver(const image::Image& face) const {
    image::Image bitmap;
    {
        std::lock_guard guard(bitmaps_->lock);
        auto& spare = bitmaps_->spare;
        for (auto it = spare.begin(); it != spare.end(); ++it)
            if (it->width() == face.width() && it->height() == face.height()) {
                bitmap = std::move(*it);
                spare.erase(it);
                bitmaps_->bytes -= bitmap.byteCount();
                break;
            }
    }
    if (bitmap.isEmpty()) return draw::Canvas::over(face, draw::Canvas::Origin::bottomLeft);
    // The copy replaces what the earlier picture left in the recycled bitmap.
    std::memcpy(bitmap.data(), face.data(), face.byteCount());
    return draw::Canvas::over(std::move(bitmap), draw::Canvas::Origin::bottomLeft);
}

Picture FaceCache::finish(draw::Canvas& canvas) const {
    auto* picture = new image::Image(canvas.takeImage());
    // The bitmap goes back to the spares, which may outlive this cache.
    return Picture(picture, [bitmaps = bitmaps_](const image::Image* done) {
        // Declared before the guard and so destroyed after it: a bitmap over the limit is freed
        // once the lock is released.
        std::unique_ptr<image::Image> owned(const_cast<image::Image*>(done));
        std::lock_guard guard(bitmaps->lock);
        // The limit is 268,435,456 bytes; at four bytes a pixel a 1920 by 1080 bitmap takes
        // 8,294,400, so 32 of them fit.
        if (bitmaps->bytes + owned->byteCount() > maxSpareBytes) return;
        bitmaps->bytes += owned->byteCount();
        bitmaps->spare.push_back(std::move(*owned));
    });
}

void FaceCache::clear() const {
    {
        std::lock_guard guard(lock_);
        faces_.clear();
    }
    // Pictures still held elsewhere share ownership of the spares, so their bitmaps can be added
    // again after this.
    std::lock_guard guard(bitmaps_->lock);
    bitmaps_->spare.clear();
    bitmaps_->bytes = 0;
}

size_t FaceCache::heldCount() const {
    size_t held = 0;
    {
        std::lock_guard guard(lock_);
        held = faces_.size();
    }
    // The two counts are taken under separate locks, so the sum may mix two moments while other
    // threads draw.
    std::lock_guard guard(bitmaps_->lock);
    return held + bitmaps_->spare.size();
}

Picture paintWithFace(double width, double height, const FaceCache* faces, const std::string& key,
                      const std::function<void(draw::Canvas&)>& face,
                      const std::function<void(draw::Canvas&)>& moving) {
    if (!faces) {
        auto canvas = Paint::context(width, height);
        if (!canvas) return nullptr;
        face(*canvas);
        moving(*canvas);
        return Paint::finish(*canvas);
    }
    const Picture cached = faces->get(key, [&]() -> Picture {
        auto faceCanvas = Paint::context(width, height);
        if (!faceCanvas) return nullptr;
        face(*faceCanvas);
        return Paint::finish(*faceCanvas);
    });
    if (!cached) return nullptr;
    auto canvas = faces->canvasOver(*cached);
    if (!canvas) return nullptr;
    moving(*canvas);
    return faces->finish(*canvas);
}

Picture stillLayer(double width, double height, const FaceCache* faces, const std::string& key,
                   const std::function<void(draw::Canvas&)>& draw) {
    const auto make = [&]() -> Picture {
        auto canvas = Paint::context(width, height);
        if (!canvas) return nullptr;
        draw(*canvas);
        return Paint::finish(*canvas);
    };
    return faces ? faces->get(key, make) : make();
}

void drawLayer(draw::Canvas& canvas, const Picture& layer) {
    if (layer) canvas.drawImage(*layer, {0, 0, double(layer->width()), double(layer->height())});
}

} // namespace vexa
