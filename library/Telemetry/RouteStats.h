#pragma once

#include <optional>
#include <vector>

namespace vexa {

// A position in degrees.
struct GeoCoordinate {
    double lat = 0;
    double lon = 0;

    bool operator==(const GeoCoordinate&) const = default;
};

// GPS statistics of one time range of a ride's 10 Hz series
// (TelemetrySeries::stats). Altitudes are smoothed before they count, because
// raw GPS altitude wanders by metres while standing still.
struct RouteStats {
    // The least rise, in metres, that counts as climbing.
    static constexpr double climbStep = 5;
    // Seconds of altitude smoothing; 300 samples on the 10 Hz series.
    static constexpr double climbSmoothing = 30;

    bool hasGPS = false; // at least two samples of a valid series, one with a fix
    double distance = 0;
    double movingTime = 0;
    double duration = 0; // seconds of the range that lie inside the ride
    std::optional<double> topSpeed;
    std::optional<double> elevationGain;
    std::optional<double> elevationLoss;
    std::optional<double> highestPoint;
    std::optional<GeoCoordinate> start; // first fix
    std::optional<GeoCoordinate> end;   // last fix

    // Metres climbed in steps of at least climbStep above the lowest point
    // since the last counted step; none for fewer than 2 values.
    static std::optional<double> climbing(const std::vector<double>& altitudes, int smoothing);
    // Centred mean over `window` values, shorter at the ends.
    static std::vector<double> movingAverage(const std::vector<double>& values, int window);

    bool operator==(const RouteStats&) const = default;
};

} // namespace vexa
