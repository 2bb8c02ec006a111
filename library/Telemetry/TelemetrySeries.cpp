/*
 * Turns irregular GPS fixes into evenly spaced samples, ten a second, and answers queries by index
 * into them. The constructor cleans the fixes, interpolates them onto the grid, derives speeds
 * from positions if needed, smooths the speeds and then sums distance and moving time. That order
 * matters, since the sums are taken from the smoothed speeds. With fewer than two usable fixes the
 * lists stay zero-filled and the series is not valid.
 */
#include "Telemetry/TelemetrySeries.h"

#include "platform/geo/Geo.h"

#include <algorithm>
#include <cmath>

namespace vexa {
namespace {

constexpr double maxPlausibleSpeed = 100; // m/s
constexpr double maxDop = 10;
constexpr double runBreak = 2.5;     // s without a fix that ends a run
constexpr double minRunLength = 1;   // s
constexpr double fixReach = 3;       // s a fix vouches for around itself
constexpr double maxBridgedGap = 30; // s between fixes still counted as covered
constexpr int ownSpeedWindow = 7;
constexpr int derivedSpeedWindow = 11;
constexpr size_t speedSpan = 10; // samples either side for derived speed and heading

// A missing fix, dop or speed does not count against a point, but a position of exactly 0, 0 does.
bool plausible(const GPSPoint& p) {
    // Times are checked too: a NaN time would break the ordering everything
    // below relies on.
    return std::isfinite(p.time) && std::isfinite(p.lat) && std::isfinite(p.lon) &&
           !(p.lat == 0 && p.lon == 0) && (!p.fix || *p.fix >= 2) && (!p.dop || !(*p.dop > maxDop)) &&
           (!p.speed || (std::isfinite(*p.speed) && *p.speed <= maxPlausibleSpeed));
}

// Runs end at a gap of 2.5 s, or of 2.5 sampling intervals for logs sparser
// than one fix a second (phone and logger tracks), which would otherwise
// lose every fix as an isolated point.
double runBreakFor(const std::vector<GPSPoint>& sorted, size_t count) {
    std::vector<double> gaps;
    gaps.reserve(count);
    // Fixes sharing a time are skipped, so duplicates do not pull the typical interval towards
    // zero.
    for (size_t i = 1; i < count; ++i)
        if (sorted[i].time > sorted[i - 1].time) gaps.push_back(sorted[i].time - sorted[i - 1].time);
    if (gaps.empty()) return runBreak;
    // The lower median ignores a few long breaks: gaps of 5, 5, 5 and 60 s give 5, and so a limit
    // of 12.5 s.
    auto middle = gaps.begin() + static_cast<std::ptrdiff_t>((gaps.size() - 1) / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return runBreak * std::max(1.0, *middle);
}

double distanceBetween(const GPSPoint& a, const GPSPoint& b) {
    return geo::distance(a.lat, a.lon, b.lat, b.lon);
}

double lerp(double a, double b, double w) {
    return a + (b - a) * w;
}

} // namespace

std::vector<GPSPoint> TelemetrySeries::clean(const std::vector<GPSPoint>& points) {
    std::vector<GPSPoint> kept;
    kept.reserve(points.size());
    std::copy_if(points.begin(), points.end(), std::back_inserter(kept), plausible);
    // Camera fixes arrive in order; only sort when they do not.
    auto earlier = [](const GPSPoint& a, const GPSPoint& b) { return a.time < b.time; };
    // A stable sort keeps fixes with equal times in their logged order.
    if (!std::is_sorted(kept.begin(), kept.end(), earlier))
        std::stable_sort(kept.begin(), kept.end(), earlier);

    // Jumps and short runs are dropped in place: one copy of a long ride is enough.
    size_t accepted = 0;
    for (const GPSPoint& p : kept) {
        // Each fix is compared with the last accepted one, so a single outlier does not condemn
        // those after it. A fix 300 m away after 1 s is dropped, while the next, 20 m away after 2
        // s, is kept. Equal times skip the test, which would divide by zero.
        if (accepted > 0 && p.time > kept[accepted - 1].time) {
            const GPSPoint& last = kept[accepted - 1];
            if (distanceBetween(last, p) / (p.time - last.time) > maxPlausibleSpeed) continue;
        }
        kept[accepted++] = p;
    }

    // From here only the first `accepted` entries count; the rest are leftovers of the compaction.
    const double gapLimit = runBreakFor(kept, accepted);
    size_t written = 0, runStart = 0;
    // Ends the run [runStart, end) and moves it down behind the runs already kept. A lone fix
    // lasts 0 s and is dropped.
    auto closeRun = [&](size_t end) {
        if (end > runStart && kept[end - 1].time - kept[runStart].time >= minRunLength) {
            if (written != runStart)
                std::move(kept.begin() + static_cast<std::ptrdiff_t>(runStart),
                          kept.begin() + static_cast<std::ptrdiff_t>(end),
                          kept.begin() + static_cast<std::ptrdiff_t>(written));
            written += end - runStart;
        }
        runStart = end;
    };
    // Closing a run at i writes only below i, so the times still to be compared stay intact.
    for (size_t i = 1; i < accepted; ++i)
        if (kept[i].time - kept[i - 1].time > gapLimit) closeRun(i);
    closeRun(accepted);
    kept.resize(written);
    return kept;
}

std::vector<double> TelemetrySeries::movingAverage(const std::vector<double>& values, int window) {
    if (values.size() < 3 || window < 2) return values;
    // Half the window goes to each side, so an even window acts like the next odd one: 4 averages
    // five values.
    const size_t h = static_cast<size_t>(window / 2);
    const size_t n = values.size();
    // Prefix sums make the cost independent of the window. One NaN would spoil every result from
    // its first window onwards, so the input must be finite.
    std::vector<double> prefix(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + values[i];
    std::vector<double> result(n);
    for (size_t i = 0; i < n; ++i) {
        size_t lo = i >= h ? i - h : 0;
        size_t hi = std::min(i + h, n - 1);
        result[i] = (prefix[hi + 1] - prefix[lo]) / static_cast<double>(hi - lo + 1);
    }
    return result;
}

TelemetrySeries::TelemetrySeries(const Telemetry& telemetry, double duration)
    : duration_(std::isfinite(duration) && duration > 0 ? std::min(duration, maxDuration) : 0) {
    // The extra sample covers both ends: 2.34 s gives 25 samples. A duration of 0 still gives one,
    // so count() - 1 cannot wrap around.
    const size_t n = static_cast<size_t>(std::ceil(duration_ * rate)) + 1;
    for (auto* list : {&lat_, &lon_, &alt_, &speed_, &distance_, &movingTime_})
        list->assign(n, 0);
    hasFix_.assign(n, false);

    const std::vector<GPSPoint> points = clean(telemetry.gps);
    if (points.size() < 2) return;

    // One fix without a speed is enough to derive all speeds from positions.
    const bool ownSpeeds =
        std::all_of(points.begin(), points.end(), [](const GPSPoint& p) { return p.speed.has_value(); });
    interpolate(points, ownSpeeds);
    if (!ownSpeeds) speedsFromPositions();
    speed_ = movingAverage(speed_, ownSpeeds ? ownSpeedWindow : derivedSpeedWindow);
    // Written this way round so that NaN becomes 0 as well as negative speeds.
    for (double& v : speed_)
        if (!(v >= 0)) v = 0;
    accumulate();
    maxSpeed_ = *std::max_element(speed_.begin(), speed_.end());
    isValid_ = true;
}

void TelemetrySeries::interpolate(const std::vector<GPSPoint>& points, bool ownSpeeds) {
    const double first = points.front().time;
    const double last = points.back().time;
    size_t i = 0;
    for (size_t k = 0; k < count(); ++k) {
        const double t = static_cast<double>(k) / rate;
        // Sample times only grow, so i never moves back and the whole pass is linear. It stops at
        // the last pair, which keeps points[i + 1] in range.
        while (i + 2 < points.size() && !(points[i + 1].time > t))
            ++i;
        const GPSPoint& a = points[i];
        const GPSPoint& b = points[i + 1];
        // The division is reached only strictly between the two fixes, so equal times cannot
        // divide by zero. Outside the track the first or last fix is held.
        const double w = t <= a.time ? 0 : t >= b.time ? 1 : (t - a.time) / (b.time - a.time);
        lat_[k] = lerp(a.lat, b.lat, w);
        lon_[k] = lerp(a.lon, b.lon, w);
        alt_[k] = lerp(a.alt, b.alt, w);
        if (ownSpeeds) speed_[k] = lerp(*a.speed, *b.speed, w);
        const bool nearFix = std::abs(t - a.time) <= fixReach || std::abs(t - b.time) <= fixReach;
        // With neighbouring fixes at 10 and 50 s, the gap exceeds 30 s: samples up to 13 s and
        // from 47 s have a fix, one at 20 s does not.
        hasFix_[k] =
            t >= first - fixReach && t <= last + fixReach && (nearFix || b.time - a.time <= maxBridgedGap);
    }
}

void TelemetrySeries::speedsFromPositions() {
    const size_t n = count();
    for (size_t k = 0; k < n; ++k) {
        // The straight line across 2 s damps position noise. At the ends the span shrinks to one
        // side, so the first sample looks 1 s ahead.
        const size_t a = k >= speedSpan ? k - speedSpan : 0;
        const size_t b = std::min(k + speedSpan, n - 1);
        if (a < b)
            speed_[k] =
                geo::distance(lat_[a], lon_[a], lat_[b], lon_[b]) / (static_cast<double>(b - a) / rate);
    }
}

void TelemetrySeries::accumulate() {
    const double step = 1 / rate;
    for (size_t k = 1; k < count(); ++k) {
        const double v = (speed_[k - 1] + speed_[k]) / 2;
        // Slow drift while standing adds no distance. Between 0.5 and 1 m/s distance grows
        // although moving time stands still; at 10 m/s each step adds 1 m.
        distance_[k] = distance_[k - 1] + (v >= 0.5 ? v * step : 0);
        movingTime_[k] = movingTime_[k - 1] + (v > 1 ? step : 0);
    }
}

size_t TelemetrySeries::clampedIndex(double index) const {
    const size_t last = count() - 1;
    // NaN fails the comparison and gives 0; casting it to an integer would be undefined.
    if (!(index > 0)) return 0;
    if (index >= static_cast<double>(last)) return last;
    return static_cast<size_t>(index);
}

double TelemetrySeries::index(double time) const {
    const double c = time * rate;
    if (!(c > 0)) return 0;
    return std::min(c, static_cast<double>(count() - 1));
}

std::pair<size_t, size_t> TelemetrySeries::indexRange(double start, double end) const {
    // Rounded outwards to cover the range: 1.23 to 1.51 s gives samples 12 to 16. A reversed range
    // collapses to its start.
    const size_t lo = clampedIndex(std::floor(start * rate));
    const size_t hi = clampedIndex(std::ceil(end * rate));
    return {lo, std::max(lo, hi)};
}

TelemetryState TelemetrySeries::state(double time) const {
    const double c = index(time);
    const size_t p = static_cast<size_t>(c);
    const double f = c - static_cast<double>(p);
    const size_t q = std::min(p + 1, count() - 1);
    auto at = [&](const std::vector<double>& v) { return lerp(v[p], v[q], f); };
    // Heading spans ten samples either side, since neighbouring samples may be almost the same
    // place.
    const size_t a = p >= speedSpan ? p - speedSpan : 0;
    const size_t b = std::min(p + speedSpan, count() - 1);
    return TelemetryState{
        .lat = at(lat_),
        .lon = at(lon_),
        .alt = at(alt_),
        .speed = at(speed_),
        .distance = at(distance_),
        .movingTime = at(movingTime_),
        .heading = geo::bearing(lat_[a], lon_[a], lat_[b], lon_[b]),
        .hasFix = isValid_ && hasFix_[p],
    };
}

} // namespace vexa
