#pragma once

#include "Core/CompositionTime.h"
#include "Project/Ride.h"
#include "platform/media/Composition.h"

namespace vexa::CompositionFactory {

// Lays `length` seconds of the ride from ride time `from` on the tracks at
// composition time `at`, chapter by chapter with no gap. The picture's
// insertion failures are passed on; the sound's are ignored (that stretch stays
// silent), as is the sound of a ride without an audio track given.
void layRide(const Ride& ride, double from, double length, double at, media::CompositionTrack& video,
             media::CompositionTrack* audio);

} // namespace vexa::CompositionFactory
