#pragma once

#include "Core/ClosedRange.h"
#include "Telemetry/RouteStats.h"
#include "Telemetry/Telemetry.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace vexa {

// The ride's state at one moment, read from a series.
struct TelemetryState {
    double lat = 0;
    double lon = 0;
    double alt = 0;
    double speed = 0;      // m/s
    double distance = 0;   // m since time 0
    double movingTime = 0; // s since time 0
    double heading = 0;    // degrees clockwise from north, [0, 360)
    bool hasFix = false;

    bool operator==(const TelemetryState&) const = default;
};

// Cleaned GPS resampled to 10 Hz over a ride's whole duration. Immutable once
// built and shared as std::shared_ptr<const TelemetrySeries>; the queries do
// constant work and never allocate, because the renderer asks every frame.
class TelemetrySeries {
  public:
    static constexpr double rate = 10;
    // The longest ride a series covers; bounds memory against absurd durations
    // from damaged files.
    static constexpr double maxDuration = 48 * 3600;

    // Uses only telemetry.gps. A negative or non-finite duration counts as 0.
    TelemetrySeries(const Telemetry& telemetry, double duration);

    double duration() const { return duration_; }
    size_t count() const { return lat_.size(); }
    bool isValid() const { return isValid_; }
    double maxSpeed() const { return maxSpeed_; }

    const std::vector<double>& lat() const { return lat_; }
    const std::vector<double>& lon() const { return lon_; }
    const std::vector<double>& alt() const { return alt_; }
    const std::vector<double>& speed() const { return speed_; }
    const std::vector<double>& distance() const { return distance_; }
    const std::vector<double>& movingTime() const { return movingTime_; }
    const std::vector<bool>& hasFix() const { return hasFix_; }

    TelemetryState state(double time) const;
    // Fractional sample index of a time, limited to [0, count - 1].
    double index(double time) const;
    // Closed range of sample indices covering [start, end].
    std::pair<size_t, size_t> indexRange(double start, double end) const;
    // GPS statistics of the part of a range that lies inside the ride; NaN
    // bounds give an empty result.
    RouteStats stats(const ClosedRange& range) const;

    // Keeps plausible fixes, sorts them by time, drops impossible jumps and
    // runs shorter than a second. Runs break at gaps over 2.5 s, or over 2.5
    // typical sampling intervals for tracks logged less than once a second.
    static std::vector<GPSPoint> clean(const std::vector<GPSPoint>& points);
    // Centred mean over `window` values, shrinking at the ends.
    static std::vector<double> movingAverage(const std::vector<double>& values, int window);

  private:
    void interpolate(const std::vector<GPSPoint>& points, bool ownSpeeds);
    void speedsFromPositions();
    void accumulate();
    size_t clampedIndex(double index) const;

    double duration_ = 0;
    std::vector<double> lat_, lon_, alt_, speed_, distance_, movingTime_;
    std::vector<bool> hasFix_;
    bool isValid_ = false;
    double maxSpeed_ = 0;
};

} // namespace vexa
