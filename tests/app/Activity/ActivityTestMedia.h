#pragma once

#include "Activity/Activity.h"
#include "Core/Date.h"
#include "Project/Ride.h"

#include <memory>
#include <optional>
#include <string>

namespace vexa::app::test {

// Noon of 1 June 2026, UTC: where the test activities start.
Date noon();

// A bike computer's activity of `seconds` at one row a second from `start`,
// with a speed that swings between 5 and 12 m/s on an uneven rhythm, distance,
// and (when asked) altitude and positions.
std::shared_ptr<const Activity> testActivity(const std::string& name, Date start, double seconds,
                                             bool positions = true,
                                             std::optional<std::string> device = std::nullopt);

// A camera recording of `seconds` from `device`. With `gpsStart` it carries the
// camera's GPS clock and speeds that follow testActivity's from that instant
// (so a line-up finds it); without, only a file date.
std::shared_ptr<const Ride> cameraRide(const std::string& name, double seconds,
                                       std::optional<std::string> device, std::optional<Date> gpsStart,
                                       std::optional<Date> fileDate = std::nullopt);

} // namespace vexa::app::test
