#pragma once

#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

#include <memory>
#include <vector>

namespace vexa {

// One widget drawn for one frame and where it goes in the output frame.
struct WidgetImage {
    std::shared_ptr<const image::Image> image;
    image::Rect rect; // output pixels, origin top-left
};

// What the compositor asks of an overlay for every frame that shows it. Called
// on the compositor's render thread; implementations keep nothing between calls.
class OverlaySource {
  public:
    virtual ~OverlaySource() = default;
    virtual std::vector<WidgetImage> render(double compositionTime) const = 0;
    // Called once the overlay has stopped showing (its clip is past): lets go
    // of what it keeps between frames. A later render() draws it again.
    virtual void releaseCaches() const {}
};

} // namespace vexa
