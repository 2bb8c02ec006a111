#pragma once

#include "Telemetry/Telemetry.h"

#include <vector>

namespace vexa::test {

// The truth of a synthesised ride at 10 Hz: a bike that pulls away, shifts up
// through every gear at 9000 RPM, cruises, slows shifting down at 4000 RPM,
// and starts again, for `seconds`; RPM = speed × rpmPerMps of the gear.
struct SyntheticRide {
    double seconds = 0;
    std::vector<double> speed; // m/s
    std::vector<double> rpm;
    std::vector<int> gear; // 1 for first
    std::vector<GPSPoint> gps;

    static SyntheticRide through(const std::vector<double>& rpmPerMps, double seconds);

    // Linear between the 10 Hz values.
    double rpmAt(double time) const;
};

} // namespace vexa::test
