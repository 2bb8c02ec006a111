/*
 * Works out distance, speed and climb for a time range of the series. stats() clips the range,
 * turns it into sample indices and gathers the samples with a fix; climbing() and movingAverage()
 * then work on those altitudes alone. Each early return leaves the remaining fields at their
 * defaults.
 */
#include "Telemetry/RouteStats.h"

#include "Telemetry/TelemetrySeries.h"

#include <algorithm>
#include <cmath>

namespace vexa {

std::optional<double> RouteStats::climbing(const std::vector<double>& altitudes, int smoothing) {
    if (altitudes.size() < 2) return std::nullopt;
    const std::vector<double> smoothed = movingAverage(altitudes, smoothing);
    double base = smoothed.front();
    double total = 0;
    for (double v : smoothed) {
        // With smoothed values 100, 104, 106, 103, 109 the 4 m rise waits, 106 counts 6, 103
        // lowers the base and 109 counts 6 more, giving 12.
        if (v - base >= climbStep) {
            total += v - base;
            base = v;
        } else if (v < base) {
            base = v;
        }
    }
    return total;
}

std::vector<double> RouteStats::movingAverage(const std::vector<double>& values, int window) {
    return TelemetrySeries::movingAverage(values, window);
}

RouteStats TelemetrySeries::stats(const ClosedRange& range) const {
    RouteStats stats;
    if (std::isnan(range.lower) || std::isnan(range.upper)) return stats;
    const double t1 = std::min(duration_, range.upper);
    const double t0 = std::max(range.lower, 0.0);
    // Set before the validity checks, so a ride without GPS still reports how much of the range it
    // covers.
    stats.duration = std::max(t1 - t0, 0.0);
    if (!isValid_ || count() < 2) return stats;

    const size_t last = count() - 1;
    auto [first, final] = indexRange(t0, t1);
    first = std::min(first, last);
    final = std::min(final, last);
    if (first >= final) return stats;

    const int window = static_cast<int>(RouteStats::climbSmoothing * rate);
    std::vector<double> altitudes;
    altitudes.reserve(final - first + 1);
    double topSpeed = 0;
    std::optional<size_t> firstFix, lastFix;
    for (size_t i = first; i <= final; ++i) {
        if (!hasFix_[i]) continue;
        altitudes.push_back(alt_[i]);
        topSpeed = std::max(topSpeed, speed_[i]);
        if (!firstFix) firstFix = i;
        lastFix = i;
    }
    if (!firstFix) return stats;

    stats.hasGPS = true;
    stats.distance = distance_[final] - distance_[first];
    stats.movingTime = movingTime_[final] - movingTime_[first];
    stats.topSpeed = topSpeed;
    stats.elevationGain = RouteStats::climbing(altitudes, window);
    // Descent is climbing on the mirrored profile, so the same step and smoothing apply to both.
    // With a single fix both stay empty, while highestPoint is still set.
    std::vector<double> negated(altitudes.size());
    std::transform(altitudes.begin(), altitudes.end(), negated.begin(), [](double a) { return -a; });
    stats.elevationLoss = RouteStats::climbing(negated, window);
    const std::vector<double> smoothed = RouteStats::movingAverage(altitudes, window);
    stats.highestPoint = *std::max_element(smoothed.begin(), smoothed.end());
    stats.start = GeoCoordinate{lat_[*firstFix], lon_[*firstFix]};
    stats.end = GeoCoordinate{lat_[*lastFix], lon_[*lastFix]};
    return stats;
}

} // namespace vexa
