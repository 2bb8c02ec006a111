#pragma once

#include "Activity/ActivityMetric.h"
#include "Core/ClosedRange.h"
#include "Lanes/RideExtras.h"

#include <optional>
#include <vector>

namespace vexa {

struct ChannelStats {
    double average = 0;
    double maximum = 0;

    bool operator==(const ChannelStats&) const = default;
};

// Average and maximum of the linked activity's channel over ride-time ranges,
// sampled once a second from each range's lower bound. Parts of a range
// outside the activity give nothing; ranges with a NaN bound are skipped, and
// infinite bounds are clamped to the activity's span so the walk always ends.
// None without an activity, channel, finite value or sample.
std::optional<ChannelStats> stats(const RideExtras& extras, ActivityMetric metric,
                                  const std::vector<ClosedRange>& ranges);

} // namespace vexa
