#pragma once

#include "Lanes/DataLane.h"
#include "Telemetry/SensorData.h"

#include <map>
#include <optional>

namespace vexa::DataLanes {

// The camera lanes (lean, G-force, audio, scene, brightness) that the data holds streams for.
std::map<DataLaneKind, DataLane> make(const SensorData& data);
// One camera lane; always absent for the other kinds.
std::optional<DataLane> make(DataLaneKind kind, const SensorData& data);

} // namespace vexa::DataLanes
