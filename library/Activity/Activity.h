#pragma once

#include "Activity/ActivityColumn.h"
#include "Activity/ActivityMetric.h"
#include "Telemetry/Telemetry.h"

#include <array>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

// What a bike computer or watch recorded, in columns: one entry per row in
// `times`, `lat`, `lon` and every channel. NaN marks a row without a value;
// only finite values count anywhere.
//
// An activity made by build() keeps these invariants, which the queries rely on:
// at least one row, times[0] == 0, times ascending with neighbours at least
// 1 ms apart, every column as long as `times`, a channel present only when it
// holds a finite value, every lap mark above 1 s.
struct Activity {
    static constexpr double missing = std::numeric_limits<double>::quiet_NaN();

    // One recorded point as a file reader hands it over.
    struct Sample {
        Date date;
        double lat = missing;
        double lon = missing;
        // Indexed by metricIndex(); NaN where the channel was not measured.
        std::array<double, activityMetricCount> values;

        explicit Sample(Date date) : date(date) { values.fill(missing); }

        double value(ActivityMetric metric) const { return values[metricIndex(metric)]; }
        void setValue(ActivityMetric metric, double value) { values[metricIndex(metric)] = value; }
        void removeValue(ActivityMetric metric) { values[metricIndex(metric)] = missing; }
    };

    struct Position {
        double lat = 0;
        double lon = 0;

        bool operator==(const Position&) const = default;
    };

    std::string name;
    std::optional<std::string> device;
    std::optional<std::string> sport;
    // Date of the earliest row; every time of the activity counts from it.
    Date start;
    ActivityColumn times;
    ActivityColumn lat;
    ActivityColumn lon;
    std::map<ActivityMetric, ActivityColumn> channels;
    // Lap marks in seconds since `start`, ascending.
    std::vector<double> laps;

    Activity(std::string name, Date start);

    // Orders and merges the rows (points under 1 ms apart become one row, the
    // later finite values winning), keeps the channels that carry data, turns
    // lap dates into marks and derives missing distance, speed (from
    // distance) and gradient (from altitude over distance); distance comes
    // from positions, else from speed. Nothing when `samples` is empty.
    static std::optional<Activity> build(std::string name, std::vector<Sample> samples,
                                         const std::vector<Date>& laps,
                                         std::optional<std::string> device = std::nullopt,
                                         std::optional<std::string> sport = std::nullopt);

    std::size_t count() const { return times.size(); }
    double duration() const { return times.empty() ? 0 : times.back(); }
    Date end() const;
    bool hasPosition() const;
    bool has(ActivityMetric metric) const;
    std::vector<ActivityMetric> metrics() const;
    std::optional<double> totalDistance() const;

    // The last row at or before `t` (seconds since start), by bisection.
    std::optional<std::size_t> index(double t) const;

    // The channel at `t`: interpolated between neighbouring rows no more than
    // `maxGap` apart, otherwise the value of a row within 1.5 s of `t`.
    std::optional<double> value(ActivityMetric metric, double t, double maxGap) const;
    // Latitude and longitude each by the rule of value(); both must be found.
    std::optional<Position> position(double t, double maxGap) const;

    // A copy whose start moves by `seconds`; relative times stay.
    Activity shifted(double seconds) const;

  private:
    std::optional<double> sample(const ActivityColumn& series, double t, double maxGap) const;
};

} // namespace vexa
