#pragma once

#include "platform/image/Geometry.h"
#include "platform/media/Composition.h"
#include "platform/media/MediaTime.h"

#include <optional>

namespace vexa::CompositionFactory {

// The output frame duration: the source rate divided by a whole number to stay
// at or under the cap, NTSC rates kept exact. A rate that is not above 0 counts
// as 30 fps; a cap that is not finite and above 0 is ignored.
media::MediaTime frameDuration(double source, std::optional<double> maxFPS);

// The rectangle widgets are laid out in: the safe area less a margin of 40
// pixels at 1080p, growing with the frame and the overlay's scale.
image::Rect widgetArea(image::Size renderSize, const image::Insets& safeInsets, double scale);

// Cuts every track of the composition at `seconds`.
void trimTracks(media::Composition& composition, double seconds);

} // namespace vexa::CompositionFactory
