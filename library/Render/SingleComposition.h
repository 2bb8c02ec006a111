#pragma once

#include "Core/ClosedRange.h"
#include "Project/Ride.h"
#include "Render/BuiltComposition.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "Widgets/OverlayConfig.h"
#include "Widgets/SnapshotProvider.h"
#include "platform/image/Geometry.h"

#include <memory>
#include <optional>

namespace vexa::CompositionFactory {

// One ride's In–Out window drawn with its crop, colour and live overlay. The
// overlay treats [start, start + duration] as the clip (distance and times
// count from its start, the map, profile, trace and gauge scale cover it);
// `playback` widens the stretch of the ride the composition holds, so a
// preview can play the whole ride while the overlay follows In and Out. Both
// windows are clamped to the ride and last at least 0.1 s. Throws
// VexaError::exportFailed, or the media layer's error when a chapter's
// picture cannot be laid.
BuiltComposition single(const Ride& ride, double start, double duration, const OverlayConfig& overlay,
                        image::Size renderSize, std::optional<double> maxFPS, const image::Insets& safeInsets,
                        const Framing& framing, const ImageAdjustments& adjust,
                        std::optional<ClosedRange> playback = std::nullopt,
                        std::shared_ptr<const SnapshotProvider> maps = nullptr);

} // namespace vexa::CompositionFactory
