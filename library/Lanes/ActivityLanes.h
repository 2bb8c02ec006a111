#pragma once

#include "Activity/Activity.h"
#include "Engine/EngineAnalysis.h"
#include "Lanes/DataLane.h"
#include "Telemetry/UnitSystem.h"

#include <map>

namespace vexa::DataLanes {

// The activity lanes with data over the ride. `offset` is the activity time at ride time 0.
std::map<DataLaneKind, DataLane> make(const Activity& activity, double offset, double duration,
                                      UnitSystem units);
// The rpm, gear and sounds lanes of an engine reading; empty without rpm frames.
std::map<DataLaneKind, DataLane> make(const EngineAnalysis& analysis);

} // namespace vexa::DataLanes
