#pragma once

#include "Audio/MusicBed.h"
#include "Audio/MusicSettings.h"
#include "Render/BuiltComposition.h"
#include "Render/MontageMetrics.h"
#include "Render/MontageSegment.h"
#include "Widgets/OverlayConfig.h"
#include "Widgets/SnapshotProvider.h"
#include "platform/image/Geometry.h"

#include <memory>
#include <optional>
#include <vector>

namespace vexa::CompositionFactory {

// The timeline as one movie: ride clips and photos in order, joined by cuts
// or overlapping transitions, each ride clip with its own live overlay (its
// figures restarting at every clip or counted from the ride's start, as
// `metrics` says), photos with black filler under them and an optional slow
// zoom, the logo and the start and end fades over everything, and the song
// mixed under the rides' sound. Entries of 0.1 s or less, and entries
// without a ride or photo, are left out.
// Throws VexaError::exportFailed ("the timeline is empty" when nothing is
// left), or the media layer's error when a ride's picture or the song cannot
// be laid. Starts decoding the first photos in the background.
BuiltComposition montage(const std::vector<MontageSegment>& segments, const OverlayConfig& overlay,
                         image::Size renderSize, std::optional<double> maxFPS,
                         const image::Insets& safeInsets, double startFade, double endFade,
                         MontageMetrics metrics, const MusicBed* music, const MusicSettings& musicSettings,
                         std::shared_ptr<const SnapshotProvider> maps = nullptr);

} // namespace vexa::CompositionFactory
