#pragma once

#include "Audio/MusicBed.h"
#include "Audio/MusicSettings.h"
#include "Core/Job.h"
#include "Render/BuiltComposition.h"
#include "Render/MontageMetrics.h"
#include "Render/MontageSegment.h"
#include "Widgets/OverlayConfig.h"
#include "Widgets/SnapshotProvider.h"
#include "platform/image/Geometry.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace vexa::CompositionFactory {

// What a montage is built from.
struct MontageRequest {
    std::vector<MontageSegment> segments = {};
    OverlayConfig overlay = {};
    image::Size renderSize = {};
    std::optional<double> maxFPS = {};
    image::Insets safeInsets = {};
    double startFade = 0; // seconds
    double endFade = 0;
    MontageMetrics metrics = MontageMetrics::perClip;
    std::shared_ptr<const MusicBed> music = {}; // none: the rides' sound alone
    MusicSettings musicSettings = {};
    // Where map pictures come from; none: the plain panel.
    std::shared_ptr<const SnapshotProvider> maps = {};
};

// The timeline as one movie: ride clips and photos in order, joined by cuts
// or overlapping transitions, each ride clip with its own live overlay (its
// figures restarting at every clip or counted from the ride's start, as
// `metrics` says), photos with black filler under them and an optional slow
// zoom, the logo and the start and end fades over everything, and the song
// mixed under the rides' sound. Entries of 0.1 s or less, and entries
// without a ride or photo, are left out.
// A job (Core/Job.h) that never waits on the network, like single(); the
// clips' overlays are assembled side by side on the worker pool. Throws
// VexaError::exportFailed ("the timeline is empty" when nothing is left), or
// the media layer's error when a ride's picture or the song cannot be laid.
// Photos are decoded in the background ahead of where frames are drawn.
BuiltComposition montage(const MontageRequest& request, std::stop_token stop = {},
                         const Progress& progress = {});

} // namespace vexa::CompositionFactory
