#pragma once

#include "Core/ClosedRange.h"
#include "Project/Ride.h"
#include "Render/ExportPreset.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "Render/SingleComposition.h"
#include "Widgets/OverlayConfig.h"

#include <memory>

namespace vexa::app {

// What the single-ride composition of a ride's clip is made of as the project
// shows it: the project's overlay, the ride's framings and its adjustments
// over the project look. Taken on the main thread (AppModel::singleRide), then
// used on any thread, so a preview and an export draw the same clip alike.
struct SingleRideRecipe {
    std::shared_ptr<const Ride> ride;
    ClosedRange clip;
    OverlayConfig overlay;
    FramingSet framings;
    ImageAdjustments adjust;
    std::shared_ptr<const SnapshotProvider> maps; // none: the plain panel

    // The request drawn at `width` × `height` pixels (the preset's size, or a
    // preview's smaller one) with the preset's framing, frame-rate cap and safe area.
    CompositionFactory::SingleRequest request(const ExportPreset& preset, double width, double height) const;
};

} // namespace vexa::app
