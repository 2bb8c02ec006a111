#pragma once

#include "Align/RideAlignment.h"
#include "Align/TimeMap.h"
#include "Project/Ride.h"
#include "Render/CompareComposition.h"
#include "Widgets/OverlayConfig.h"
#include "Widgets/OverlayRenderer.h"
#include "Widgets/SnapshotProvider.h"
#include "platform/image/Geometry.h"

#include <memory>
#include <string>
#include <utility>

namespace vexa::CompositionFactory {

// What the overlay of a comparison is drawn from.
struct CompareOverlayInput {
    const Ride* a = nullptr;
    const Ride* b = nullptr;
    const TimeMap* mapA = nullptr;
    const TimeMap* mapB = nullptr;
    CompareLanes lanes;
    CompareLayout layout = CompareLayout::sideBySide;
    std::pair<std::string, std::string> names;
    const RideAlignment* alignment = nullptr;
};

// The one overlay of a comparison: each rider's label, timer, odometer,
// average speed and speedometer kept to the outer edges of its lane, both
// speedometers on one scale, and the gap and shared route map once for the
// frame. Other widget kinds are not drawn in a comparison.
std::shared_ptr<const OverlayRenderer> compareOverlay(const CompareOverlayInput& input,
                                                      const OverlayConfig& overlay, image::Size renderSize,
                                                      const image::Insets& safeInsets,
                                                      std::shared_ptr<const SnapshotProvider> maps = nullptr);

} // namespace vexa::CompositionFactory
