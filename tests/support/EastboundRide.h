#pragma once

#include "Project/Ride.h"

#include <memory>

namespace vexa::test {

// A ride of `seconds` with a 1 Hz GPS track at `speed` m/s heading east; its
// one chapter is only named, which is all building compositions and overlays needs.
std::shared_ptr<const Ride> eastboundRide(double seconds, double speed);

} // namespace vexa::test
