#pragma once

#include "Activity/Activity.h"
#include "Engine/EngineAnalysis.h"
#include "Lanes/DataLane.h"
#include "Lanes/DataLaneKind.h"

#include <map>
#include <memory>
#include <optional>

namespace vexa {

// The data behind a ride's overlay that does not come from the camera's GPS:
// the linked activity with its offset, the camera's motion lanes and the
// engine reading. Every ride carries one; the default is empty. All times are
// seconds of the ride's own timeline.
struct RideExtras {
    // Activity values are interpolated across gaps of at most this many seconds.
    static constexpr double activityMaxGap = 10;

    // Shared with whoever read it: a ride holding a copy of an hour's activity
    // holds every row of it again.
    std::shared_ptr<const Activity> activity;
    double activityOffset = 0; // seconds added to a ride time to get the activity's time
    std::map<DataLaneKind, DataLane> motion;
    std::optional<EngineAnalysis> engine;

    bool isEmpty() const { return !activity && motion.empty() && !engine; }

    // Whether the activity has the metric with at least one finite value.
    bool has(ActivityMetric metric) const;
    std::optional<double> value(ActivityMetric metric, double t) const;
    // Whether t falls between the activity's first and last rows.
    bool recorded(double t) const;
    // Mean of the power at t − 1, t and t + 1, of those that exist.
    std::optional<double> power3s(double t) const;
    // Engine RPM, linear between two heard frames, else the nearest frame's.
    std::optional<double> rpm(double t) const;
    // Whether the RPM at t was filled in rather than heard.
    bool rpmEstimated(double t) const;
    std::optional<int64_t> gear(double t) const;
    bool hasGear() const;
    bool hasRPM() const { return engine.has_value(); }
    // The value of a motion lane at t; absent without that lane, outside it or where it has no value.
    std::optional<double> motionValue(DataLaneKind kind, double t) const;
};

} // namespace vexa
