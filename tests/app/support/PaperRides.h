#pragma once

#include "Project/Photo.h"
#include "Project/Ride.h"

#include <memory>
#include <string>

namespace vexa::app::test {

// A ride of `seconds` whose files are never opened: arithmetic and keys only.
std::shared_ptr<const Ride> paperRide(const std::string& name, double seconds);
// A paper ride with GPS along a straight line north from 40 N 105 W at a
// steady `speed` m/s, its own speed in every fix.
std::shared_ptr<const Ride> gpsRide(const std::string& name, double seconds, double speed,
                                    RideExtras extras = {});
// A photo that is never decoded.
std::shared_ptr<const Photo> paperPhoto(const std::string& name);

} // namespace vexa::app::test
