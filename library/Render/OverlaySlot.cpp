/*
 * Passes calls on to whichever overlay is current. Each call takes its own reference under the
 * lock and draws outside it, so a swap neither waits for a frame nor frees an overlay in use.
 */
#include "Render/OverlaySlot.h"

namespace vexa {

std::shared_ptr<const OverlaySource> OverlaySlot::overlay() const {
    std::lock_guard lock(mutex_);
    return overlay_;
}

void OverlaySlot::set(std::shared_ptr<const OverlaySource> overlay) {
    // The old overlay leaves with the argument, after the lock.
    std::lock_guard lock(mutex_);
    overlay_.swap(overlay);
}

std::vector<WidgetImage> OverlaySlot::render(double compositionTime) const {
    const auto current = overlay();
    // An empty slot draws no widgets.
    return current ? current->render(compositionTime) : std::vector<WidgetImage>{};
}

void OverlaySlot::releaseCaches() const {
    if (const auto current = overlay()) current->releaseCaches();
}

} // namespace vexa
