#pragma once

#include "Core/ClosedRange.h"
#include "Telemetry/SensorData.h"

#include <optional>

namespace vexa {

// How far the camera was rolled on its mount, in degrees, from its gravity
// stream (turned by the orientation stream when the camera records one); the
// median over the range, or over the whole ride without one. Absent with fewer
// than 10 usable rows.
std::optional<double> mountTilt(const SensorData& data, std::optional<ClosedRange> range = std::nullopt);

} // namespace vexa
