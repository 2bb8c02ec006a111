#pragma once

#include "Lanes/RideExtras.h"
#include "Telemetry/TelemetrySeries.h"

#include <optional>
#include <utility>
#include <vector>

namespace vexa {

// The elevation over a clip for the elevation chart: positions as fractions
// of the chart, smoothed elevations in metres and the climb so far.
struct ElevationProfile {
    std::vector<double> times;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> elevations;
    std::vector<double> gain;

    // Elevation from the activity's altitude, else the GPS; position along the
    // ride's distance (or its time without one). Absent for an empty range or
    // fewer than two samples with an elevation.
    static std::optional<ElevationProfile> make(const TelemetrySeries& series, const RideExtras& extras,
                                                std::pair<double, double> range, int samples);

    struct Point {
        double x = 0;
        std::optional<double> elevation;
        std::optional<double> gain;
    };
    // Interpolated at t; held at the ends.
    Point at(double t) const;
};

} // namespace vexa
