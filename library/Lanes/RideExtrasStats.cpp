#include "Lanes/RideExtrasStats.h"

#include <algorithm>
#include <cmath>

namespace vexa {
namespace {

// Activity rows further apart than this are not interpolated across.
constexpr double maxInterpolationGap = 10;
// A value holds this long past its row, and the walk reaches no further.
constexpr double hold = 1.5;
// A bound on the seconds walked per range (about four months), whatever the
// activity's times claim.
constexpr double maxSteps = 1e7;

} // namespace

std::optional<ChannelStats> stats(const RideExtras& extras, ActivityMetric metric,
                                  const std::vector<ClosedRange>& ranges) {
    if (!extras.activity || ranges.empty()) return std::nullopt;
    const Activity& activity = *extras.activity;
    const auto channel = activity.channels.find(metric);
    if (channel == activity.channels.end() || activity.times.empty()) return std::nullopt;
    if (std::none_of(channel->second.begin(), channel->second.end(),
                     [](double v) { return std::isfinite(v); }))
        return std::nullopt;

    // Ride times outside this window sample no activity row, so skipping them
    // changes nothing and bounds the walk.
    const double offset = extras.activityOffset;
    const double first = activity.times.front() - offset;
    const double last = activity.times.back() + hold - offset;
    double sum = 0, largest = 0;
    size_t count = 0;
    for (const ClosedRange& range : ranges) {
        if (std::isnan(range.lower) || std::isnan(range.upper) || !std::isfinite(offset)) continue;
        // Whole steps from the lower bound, so the sampled times stay on its grid.
        double start = range.lower;
        if (start == -INFINITY)
            start = first;
        else if (start < first)
            start += std::ceil(first - start);
        const double upper = std::min(range.upper, last);
        if (!(upper >= start)) continue;
        const double steps = std::min(std::floor(upper - start) + 1, maxSteps);
        for (double k = 0; k < steps; ++k) {
            const auto value = activity.value(metric, start + k + offset, maxInterpolationGap);
            if (!value || !std::isfinite(*value)) continue;
            sum += *value;
            largest = count == 0 ? *value : std::max(largest, *value);
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return ChannelStats{sum / static_cast<double>(count), largest};
}

} // namespace vexa
