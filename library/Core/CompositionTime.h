#pragma once

#include "platform/media/MediaTime.h"

#include <cstdint>

namespace vexa {

// Ticks per second of the times the builders and the mix write: every frame
// rate and sound rate we produce lands on a whole tick.
inline constexpr int32_t compositionTimescale = 90000;

// Seconds on a composition's timeline as an exact time, rounded to the nearest
// tick. A time that is not a number or lies beyond MediaTime's range throws
// VexaError::exportFailed ("composition time out of range"): a build cannot
// place it, and silently using 0 or the wrong end would cut or stretch the movie.
media::MediaTime compositionTime(double seconds, int32_t timescale = compositionTimescale);

} // namespace vexa
