#pragma once

#include "Core/ClosedRange.h"
#include "Core/Job.h"
#include "Project/Ride.h"
#include "Render/BuiltComposition.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "Widgets/OverlayConfig.h"
#include "Widgets/SnapshotProvider.h"
#include "platform/image/Geometry.h"

#include <memory>
#include <optional>
#include <stop_token>

namespace vexa::CompositionFactory {

// What a one-ride composition is built from.
struct SingleRequest {
    std::shared_ptr<const Ride> ride = {};
    double start = 0;    // the clip: In…
    double duration = 0; // …and its length, seconds of the ride
    OverlayConfig overlay = {};
    image::Size renderSize = {};
    std::optional<double> maxFPS = {};
    image::Insets safeInsets = {};
    Framing framing = Framing::centered();
    ImageAdjustments adjust = {};
    // A wider stretch of the ride for the composition to hold; none: the clip.
    std::optional<ClosedRange> playback = {};
    // Where map pictures come from; none: the plain panel.
    std::shared_ptr<const SnapshotProvider> maps = {};
};

// One ride's In–Out window drawn with its crop, colour and live overlay. The
// overlay treats [start, start + duration] as the clip (distance and times
// count from its start, the map, profile, trace and gauge scale cover it);
// `playback` widens the stretch of the ride the composition holds, so a
// preview can play the whole ride while the overlay follows In and Out. Both
// windows are clamped to the ride and last at least 0.1 s. A job (Core/Job.h)
// that never waits on the network: map pictures arrive later (see
// BuiltComposition::mapFetches). Throws VexaError::exportFailed (also for a
// request without a ride), or the media layer's error when a chapter's
// picture cannot be laid.
BuiltComposition single(const SingleRequest& request, std::stop_token stop = {},
                        const Progress& progress = {});

} // namespace vexa::CompositionFactory
