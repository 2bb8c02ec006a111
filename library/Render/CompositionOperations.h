#pragma once

#include "platform/media/Composition.h"
#include "platform/media/MediaTime.h"

#include <optional>

namespace vexa::CompositionFactory {

// The output frame duration: the source rate divided by a whole number to stay
// at or under the cap, NTSC rates kept exact. A rate that is not above 0 counts
// as 30 fps; a cap that is not finite and above 0 is ignored.
media::MediaTime frameDuration(double source, std::optional<double> maxFPS);

// Cuts every track of the composition at `seconds`.
void trimTracks(media::Composition& composition, double seconds);

} // namespace vexa::CompositionFactory
