/*
 * Answers what a ride's extra data says at a given ride time, drawing on the linked activity, the
 * engine reading or the motion lanes. Every query copes with its source being absent, giving
 * nullopt or false. Activity lookups shift the time by activityOffset first; engine and motion
 * lookups use ride time as it is.
 */
#include "Lanes/RideExtras.h"

#include <cmath>

namespace vexa {

bool RideExtras::has(ActivityMetric metric) const {
    if (!activity) return false;
    const auto channel = activity->channels.find(metric);
    if (channel == activity->channels.end()) return false;
    for (double v : channel->second)
        if (std::isfinite(v)) return true;
    return false;
}

std::optional<double> RideExtras::value(ActivityMetric metric, double t) const {
    if (!activity) return std::nullopt;
    return activity->value(metric, t + activityOffset, activityMaxGap);
}

// Looks only at the overall span, so a time inside a gap between rows still counts.
bool RideExtras::recorded(double t) const {
    if (!activity || activity->count() == 0) return false;
    const double at = t + activityOffset;
    return at >= 0 && at <= activity->duration();
}

std::optional<double> RideExtras::power3s(double t) const {
    if (!activity) return std::nullopt;
    double sum = 0;
    int count = 0;
    // These are ride times; value() adds the offset itself. With 200, nothing and 260 the mean is
    // 230.
    for (double at : {t - 1, t, t + 1}) {
        if (const auto power = value(ActivityMetric::power, at)) {
            sum += *power;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

std::optional<double> RideExtras::rpm(double t) const {
    if (!engine || !(engine->rate > 0) || !(t >= 0)) return std::nullopt;
    const double position = t * engine->rate;
    const double floor = std::floor(position);
    // Compared as doubles before the cast, so a huge t or an empty series falls through to rpmAt.
    if (floor + 1 < static_cast<double>(engine->rpm.size())) {
        const auto i = static_cast<size_t>(floor);
        const double here = static_cast<double>(engine->rpm[i]);
        const double next = static_cast<double>(engine->rpm[i + 1]);
        // At a rate of 10, t = 0.25 is position 2.5, so frames of 3000 and 3200 give 3100. Both
        // must be above zero, or the blend would slide towards a frame without a reading.
        if (here > 0 && next > 0) return here + (position - floor) * (next - here);
    }
    return engine->rpmAt(t);
}

bool RideExtras::rpmEstimated(double t) const {
    return engine && engine->sourceAt(t) == EngineAnalysis::Source::filled;
}

std::optional<int64_t> RideExtras::gear(double t) const {
    if (!engine) return std::nullopt;
    return engine->gearAt(t);
}

bool RideExtras::hasGear() const {
    if (!engine) return false;
    // A negative entry does not count as a gear.
    for (int64_t line : engine->line)
        if (line >= 0) return true;
    return false;
}

std::optional<double> RideExtras::motionValue(DataLaneKind kind, double t) const {
    const auto lane = motion.find(kind);
    if (lane == motion.end()) return std::nullopt;
    if (const auto v = lane->second.value(t)) return static_cast<double>(*v);
    return std::nullopt;
}

} // namespace vexa
