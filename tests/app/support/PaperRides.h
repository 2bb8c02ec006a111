#pragma once

#include "Project/Ride.h"

#include <memory>
#include <string>

namespace vexa::app::test {

// A ride whose files are never opened, with GPS along a straight line north
// from 40 N 105 W at a steady `speed` m/s, its own speed in every fix.
std::shared_ptr<const Ride> gpsRide(const std::string& name, double seconds, double speed,
                                    RideExtras extras = {});

} // namespace vexa::app::test
