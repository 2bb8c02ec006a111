#pragma once

#include "Project/Ride.h"

#include <filesystem>
#include <memory>

namespace vexa::app::test {

// A 12 s ride of 320 × 180 at 30 fps with sound, written once into `folder`.
std::shared_ptr<const Ride> compareTestRide(const std::filesystem::path& folder);

} // namespace vexa::app::test
