#pragma once

#include "Activity/Activity.h"
#include "Engine/EngineAnalysis.h"
#include "Lanes/DataLane.h"
#include "Lanes/DataLaneKind.h"

#include <map>
#include <optional>

namespace vexa {

// The data behind a ride's overlay that does not come from the camera's GPS:
// the linked activity with its offset, the camera's motion lanes and the
// engine reading. Every ride carries one; the default is empty.
struct RideExtras {
    std::optional<Activity> activity;
    double activityOffset = 0; // seconds added to a ride time to get the activity's time
    std::map<DataLaneKind, DataLane> motion;
    std::optional<EngineAnalysis> engine;

    bool isEmpty() const { return !activity && motion.empty() && !engine; }
};

} // namespace vexa
