#pragma once

#include "Widgets/Paint.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexa {

// The parts of widget pictures that stay the same from frame to frame (panels,
// scales, titles), drawn once per composition and shared by every frame, and
// the bitmaps of finished pictures, which come back here for the next frame
// once the compositor lets go of them. Safe to use from several render threads.
class FaceCache {
  public:
    FaceCache();

    Picture get(const std::string& key, const std::function<Picture()>& make) const;
    // A canvas holding a copy of `face`, on a bitmap an earlier picture gave back when there is one.
    std::optional<draw::Canvas> canvasOver(const image::Image& face) const;
    // The canvas's picture; its bitmap returns here when the last holder lets go.
    Picture finish(draw::Canvas& canvas) const;
    // Lets go of every face and spare bitmap (pictures still held elsewhere
    // stay valid); later frames draw their faces again.
    void clear() const;
    // Faces and spare bitmaps held.
    size_t heldCount() const;

  private:
    struct Bitmaps {
        std::mutex lock;
        std::vector<image::Image> spare;
        size_t bytes = 0;
    };
    // Kept for reuse at most; beyond, bitmaps are freed.
    static constexpr size_t maxSpareBytes = 256u << 20;

    mutable std::mutex lock_;
    mutable std::map<std::string, Picture> faces_;
    std::shared_ptr<Bitmaps> bitmaps_;
};

// A widget bitmap: the cached face when there is a cache (else the face drawn
// first), then the moving parts over it.
Picture paintWithFace(double width, double height, const FaceCache* faces, const std::string& key,
                      const std::function<void(draw::Canvas&)>& face,
                      const std::function<void(draw::Canvas&)>& moving);

// A still layer drawn over some moving parts (a dial's scale over its glowing
// value arc): transparent around what `draw` draws, cached under `key` like a face.
Picture stillLayer(double width, double height, const FaceCache* faces, const std::string& key,
                   const std::function<void(draw::Canvas&)>& draw);

// Draws a picture of the canvas's size over it, pixel for pixel.
void drawLayer(draw::Canvas& canvas, const Picture& layer);

} // namespace vexa
