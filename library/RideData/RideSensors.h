#pragma once

#include "Project/Ride.h"
#include "Telemetry/SensorData.h"

namespace vexa::RideSensors {

// Every data stream of a ride's chapters, timed on the ride timeline. File failures are passed on.
SensorData read(const Ride& ride);

} // namespace vexa::RideSensors
