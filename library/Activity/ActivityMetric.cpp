/*
 * Maps each metric to its stored name, chart label and running-text word through one table, and
 * finds a metric again from its stored name.
 */
#include "Activity/ActivityMetric.h"

namespace vexa {

namespace {

struct MetricNames {
    std::string_view raw;
    std::string_view title;
    std::string_view shortName;
};

// Rows must follow the enumerator order, since metricIndex() picks the row: heartRate is 3 and
// takes the fourth. The compiler does not notice two swapped rows.
constexpr std::array<MetricNames, activityMetricCount> names = {{
    {"speed", "Speed", "speed"},
    {"distance", "Distance", "distance"},
    {"altitude", "Elevation", "elevation"},
    {"heartRate", "Heart rate", "HR"},
    {"cadence", "Cadence", "cadence"},
    {"power", "Power", "power"},
    {"temperature", "Temperature", "temperature"},
    {"grade", "Gradient", "gradient"},
}};

} // namespace

std::string_view rawValue(ActivityMetric metric) {
    return names[metricIndex(metric)].raw;
}

std::optional<ActivityMetric> activityMetric(std::string_view raw) {
    for (ActivityMetric metric : allActivityMetrics)
        if (names[metricIndex(metric)].raw == raw) return metric;
    return std::nullopt;
}

std::string_view title(ActivityMetric metric) {
    return names[metricIndex(metric)].title;
}

std::string_view shortName(ActivityMetric metric) {
    return names[metricIndex(metric)].shortName;
}

} // namespace vexa
