#pragma once

#include "Project/Ride.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace vexa::test {

// A ride over movies played back to back that carries a real bike computer's
// ride (the Garmin Edge 500 fixture: 3.5 h with speed, heart rate, cadence,
// altitude and positions) from `offset` seconds in, as its GPS and its linked
// activity, so overlays have every cycling figure to draw.
std::shared_ptr<const Ride> activityRide(const std::vector<std::filesystem::path>& chapters, double offset);

} // namespace vexa::test
