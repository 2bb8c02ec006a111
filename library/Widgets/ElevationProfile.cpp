/*
 * Samples a ride's elevation over a time range, turns it into chart-ready curves and reads them
 * back at a given time. make() gathers time, distance and raw elevation in step, smooths the
 * elevations, then takes the climb and the chart heights from the smoothed values. The resulting
 * vectors are parallel, one entry per kept sample, and at() relies on that and on ascending times.
 */
#include "Widgets/ElevationProfile.h"

#include <algorithm>
#include <cmath>

namespace vexa {

std::optional<ElevationProfile> ElevationProfile::make(const TelemetrySeries& series,
                                                       const RideExtras& extras,
                                                       std::pair<double, double> range, int samples) {
    const auto [a, b] = range;
    // The negated comparison turns down a NaN bound as well as an empty range.
    if (!(a < b) || samples < 1) return std::nullopt;
    const auto n = static_cast<size_t>(samples);
    std::vector<double> times, distances, raw;
    for (size_t i = 0; i <= n; ++i) {
        const double t = a + (b - a) * static_cast<double>(i) / static_cast<double>(n);
        const TelemetryState state = series.isValid() ? series.state(t) : TelemetryState{};
        auto e = extras.value(ActivityMetric::altitude, t);
        if (!e && series.isValid() && state.hasFix) e = state.alt;
        if (!e || !std::isfinite(*e)) continue;
        double d = t;
        if (series.isValid())
            d = state.distance;
        else if (extras.activity)
            d = extras.value(ActivityMetric::distance, t).value_or(t);
        times.push_back(t);
        distances.push_back(d);
        raw.push_back(*e);
    }
    const size_t c = raw.size();
    if (c < 2) return std::nullopt;
    ElevationProfile profile;
    profile.times = std::move(times);
    for (size_t i = 0; i < c; ++i) {
        // Averages up to five neighbours, fewer at the ends: with c = 10, i = 0 takes samples 0 to
        // 2 and divides by 3, while i = 5 takes 3 to 7 and divides by 5.
        const size_t from = i >= 2 ? i - 2 : 0;
        const size_t to = std::min(i + 2, c - 1);
        double sum = 0;
        for (size_t j = from; j <= to; ++j)
            sum += raw[j];
        profile.elevations.push_back(sum / static_cast<double>(to - from + 1));
    }
    double climbed = 0;
    for (size_t i = 0; i < c; ++i) {
        if (i > 0) climbed += std::max(profile.elevations[i] - profile.elevations[i - 1], 0.0);
        profile.gain.push_back(climbed);
    }
    // The floor keeps the division below finite when no distance was covered.
    const double span = std::max(distances.back() - distances.front(), 1e-6);
    const auto [lo, hi] = std::minmax_element(profile.elevations.begin(), profile.elevations.end());
    for (size_t i = 0; i < c; ++i) {
        profile.x.push_back((distances[i] - distances.front()) / span);
        // A profile spanning less than one metre is drawn flat at mid-height, which also avoids
        // dividing by zero.
        profile.y.push_back(*hi - *lo < 1 ? 0.5 : (profile.elevations[i] - *lo) / (*hi - *lo));
    }
    return profile;
}

ElevationProfile::Point ElevationProfile::at(double t) const {
    const size_t c = times.size();
    if (c == 0) return {};
    // The negated test sends a NaN time here too.
    if (!(t > times.front())) return {0, elevations.front(), 0};
    if (t >= times.back()) return {1, elevations.back(), gain.back()};
    size_t i = 0;
    while (i + 1 < c && times[i + 1] < t)
        ++i;
    const double f = (t - times[i]) / std::max(times[i + 1] - times[i], 1e-9);
    auto lerp = [&](const std::vector<double>& v) { return v[i] + f * (v[i + 1] - v[i]); };
    return {lerp(x), lerp(elevations), lerp(gain)};
}

} // namespace vexa
