#pragma once

#include "Widgets/Paint.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace vexa {

// The parts of widget pictures that stay the same from frame to frame (panels,
// scales, titles), drawn once per composition and shared by every frame.
// Safe to use from several render threads.
class FaceCache {
  public:
    Picture get(const std::string& key, const std::function<Picture()>& make) const;

  private:
    mutable std::mutex lock_;
    mutable std::map<std::string, Picture> faces_;
};

// A widget bitmap: the cached face when there is a cache (else the face drawn
// first), then the moving parts over it.
Picture paintWithFace(double width, double height, const FaceCache* faces, const std::string& key,
                      const std::function<void(draw::Canvas&)>& face,
                      const std::function<void(draw::Canvas&)>& moving);

} // namespace vexa
