#pragma once

#include "Render/BuiltComposition.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"

#include <optional>

namespace vexa::app {

class PreviewPlayer;

// A one-item preview (a ride or a photo) takes colour and crop on its built lane,
// shown on the paused frame at once, without a rebuild. Both return false before
// the first build, when there is no lane yet.

// Sets the lane's colour and the before/after divider at `split` (none: no divider).
bool showLaneAdjust(const BuiltComposition* built, PreviewPlayer& player, const ImageAdjustments& adjust,
                    std::optional<double> split);

// Keeps `framing` in `framings` for the lane's output shape and shows it.
bool showLaneFraming(const BuiltComposition* built, PreviewPlayer& player, FramingSet& framings,
                     const Framing& framing);
// The same on one lane of a composition of several (a montage's selected clip).
void showLaneFraming(const LaneGeometry& lane, PreviewPlayer& player, FramingSet& framings,
                     const Framing& framing);

} // namespace vexa::app
