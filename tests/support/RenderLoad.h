#pragma once

#include "Render/ImageAdjustments.h"
#include "Widgets/OverlaySource.h"

#include <memory>

namespace vexa::test {

// The heaviest colour work a lane can ask for: every stage of the chain on.
ImageAdjustments everyColourStage(double exposure);

// Widgets over the whole frame: opaque panels, translucent backdrops, the rest clear.
class FullFrameOverlay : public OverlaySource {
  public:
    FullFrameOverlay(int width, int height);
    std::vector<WidgetImage> render(double) const override;

  private:
    std::shared_ptr<image::Image> picture_;
};

} // namespace vexa::test
