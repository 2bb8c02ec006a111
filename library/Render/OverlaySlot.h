#pragma once

#include "Widgets/OverlaySource.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vexa {

// An overlay whose drawing can be swapped while frames are drawn from it, so a
// preview shows a restyled overlay (a rider renamed) on the tracks it already
// plays. Swapped on the main thread; each frame draws one overlay whole.
class OverlaySlot final : public OverlaySource {
  public:
    explicit OverlaySlot(std::shared_ptr<const OverlaySource> overlay) : overlay_(std::move(overlay)) {}

    std::shared_ptr<const OverlaySource> overlay() const;
    void set(std::shared_ptr<const OverlaySource> overlay);

    std::vector<WidgetImage> render(double compositionTime) const override;
    void releaseCaches() const override;

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const OverlaySource> overlay_;
};

} // namespace vexa
