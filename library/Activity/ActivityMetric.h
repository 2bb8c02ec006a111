#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vexa {

// The measured or derived channels of an activity, in display order.
// Values are SI except heart rate (bpm), cadence (rpm) and grade (percent).
enum class ActivityMetric { speed, distance, altitude, heartRate, cadence, power, temperature, grade };

inline constexpr std::size_t activityMetricCount = 8;

inline constexpr std::array<ActivityMetric, activityMetricCount> allActivityMetrics = {
    ActivityMetric::speed,   ActivityMetric::distance, ActivityMetric::altitude,    ActivityMetric::heartRate,
    ActivityMetric::cadence, ActivityMetric::power,    ActivityMetric::temperature, ActivityMetric::grade,
};

// Position of the metric in allActivityMetrics.
constexpr std::size_t metricIndex(ActivityMetric metric) {
    return static_cast<std::size_t>(metric);
}

// The stored and exchanged identity of a metric.
std::string_view rawValue(ActivityMetric metric);
// The metric of an exact (case-sensitive) raw value.
std::optional<ActivityMetric> activityMetric(std::string_view raw);

// Label of a chart or lane, e.g. "Heart rate".
std::string_view title(ActivityMetric metric);
// The word used inside running text, e.g. "HR".
std::string_view shortName(ActivityMetric metric);

} // namespace vexa
