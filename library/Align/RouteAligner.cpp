/*
 * Builds a polyline route from ride A's fixes, finds the moment ride B passes its start going the
 * same way, then follows both rides along that one route. Positions of both rides go through the
 * same local projection, so their coordinates can be compared directly. The order matters: the
 * route gives the start point and direction, these pick B's pass, and the pass gives the time from
 * which B is followed. The result holds a time list and a progress list for each ride, matched by
 * index.
 */
#include "Align/RouteAligner.h"

#include "Core/FormatText.h"
#include "Core/VexaError.h"
#include "Telemetry/TelemetrySeries.h"
#include "platform/geo/Geo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa::RouteAligner {
namespace {

using Point = std::pair<double, double>;

constexpr double step = 0.1;            // seconds between tracking steps
constexpr double minPointSpacing = 2;   // metres between kept route points
constexpr double minRouteLength = 20;   // metres a section must cover
constexpr double offRouteDistance = 40; // metres from the route that count as off it
constexpr double maxOffRouteTime = 10;  // seconds off the route before tracking gives up

Point operator-(Point p, Point q) {
    return {p.first - q.first, p.second - q.second};
}
double dot(Point p, Point q) {
    return p.first * q.first + p.second * q.second;
}
double norm(Point p) {
    return std::hypot(p.first, p.second);
}

// Spacing is measured from the last kept point, so jitter at a standstill adds no length while
// slow movement still adds up. With samples at 0, 1.5 and 3 m, the middle one is dropped and the
// last is kept with d = 3. Each kept point adds at least 2 m, which keeps `cumulative` strictly
// rising for the binary search in Route::nearest.
Route buildRoute(const TelemetrySeries& a, size_t i0, size_t i1, const geo::LocalProjection& frame) {
    Route route;
    for (size_t i = i0; i <= i1; ++i) {
        if (!a.hasFix()[i]) continue;
        const Point p = frame.xy(a.lat()[i], a.lon()[i]);
        if (route.points.empty()) {
            route.points.push_back(p);
            route.cumulative.push_back(0);
            continue;
        }
        const double d = norm(p - route.points.back());
        if (d >= minPointSpacing) {
            route.points.push_back(p);
            route.cumulative.push_back(route.cumulative.back() + d);
        }
    }
    return route;
}

// `sample` indexes the searched part of B, so its place in the whole series is j0 + sample.
struct Pass {
    size_t sample;
    double distance;
};

// Runs of fixed samples within the threshold of A's start, each kept by its
// closest sample; samples without a fix neither start nor end a run.
std::vector<Pass> passesNear(const std::vector<Point>& q, const std::vector<bool>& fixed, Point start,
                             double threshold) {
    std::vector<Pass> passes;
    bool inPass = false;
    for (size_t k = 0; k < q.size(); ++k) {
        if (!fixed[k]) continue;
        const double d = norm(q[k] - start);
        if (d <= threshold) {
            if (!inPass)
                passes.push_back({k, d});
            else if (d < passes.back().distance)
                passes.back() = {k, d};
            inPass = true;
        } else {
            inPass = false;
        }
    }
    return passes;
}

// Where B crosses the line through A's start, across A's start direction,
// nearest in time to the chosen pass; the pass time itself when it never does.
double crossingTime(const std::vector<Point>& q, Point start, Point direction, size_t k, size_t j0) {
    const size_t n = q.size();
    // Fifty samples, or five seconds, on either side of the pass; the upper bound stops at n - 1
    // because the loop also reads m + 1.
    const size_t from = k >= 50 ? k - 50 : 0;
    const size_t to = std::min(k + 50, n - 1);
    const double passTime = static_cast<double>(j0 + k) / 10;
    std::optional<double> best;
    for (size_t m = from; m < to; ++m) {
        const double q0 = dot(direction, q[m] - start);
        const double q1 = dot(direction, q[m + 1] - start);
        // Accepts just a crossing from behind the line to ahead of it. With q0 = -1 and q1 = 3, f
        // is 0.25, so a crossing after series sample 200 is timed at 20.025 s.
        if (!(q0 <= 0 && 0 < q1)) continue;
        const double f = q0 == q1 ? 0 : -q0 / (q1 - q0);
        const double time = (static_cast<double>(j0 + m) + f) / 10;
        if (!best || std::fabs(time - passTime) < std::fabs(*best - passTime)) best = time;
    }
    return best.value_or(passTime);
}

struct Track {
    std::vector<double> times;
    std::vector<double> progress;
};

// Follows one ride along the route from `start` until `end`, the route's end,
// or more than 10 s off the route. Each step looks only at a window of the
// route around the progress so far.
Track follow(const TelemetrySeries& series, const Route& route, const geo::LocalProjection& frame,
             double start, double end) {
    Track track;
    // Before and past the series the state no longer changes: the steps stay
    // bounded by the series, whatever times the caller passes.
    if (!(start >= -TelemetrySeries::maxDuration)) return track;
    const double last = end <= series.duration() ? end : series.duration();
    double p = 0, offRoute = 0;
    bool first = true;
    for (double t = start; t <= last + 1e-9; t += step) {
        const auto state = series.state(t);
        const Point x = frame.xy(state.lat, state.lon);
        // The narrow window keeps a route that returns to the same place from pulling progress
        // onto a later lap. After the first step it reaches 15 m back and at least 40 m ahead; a
        // speed of 50 widens that to 25 + 0.4 * 50 = 45 m.
        const double sLo = first ? 0 : p - 15;
        const double sHi = first ? 30 : p + std::max(25 + 4 * step * state.speed, 40.0);
        first = false;
        const auto [s, d] = route.nearest(x, sLo, sHi);
        // While the ride is off the route, progress stands still but points are still recorded,
        // and coming back within 40 m resets the timer.
        if (d > offRouteDistance) {
            offRoute += step;
            if (offRoute > maxOffRouteTime) break;
        } else {
            offRoute = 0;
            // The window also looks backwards, so the maximum is what keeps progress from falling
            // when a noisy position lands behind.
            p = std::max(p, s);
        }
        track.times.push_back(t);
        track.progress.push_back(p);
        // Being within a metre of the end counts as arrival; the check comes after the push so
        // that the arriving point is recorded.
        if (p >= route.length() - 1) break;
    }
    return track;
}

} // namespace

Route::Nearest Route::nearest(std::pair<double, double> point, double sLo, double sHi) const {
    if (points.empty()) return {0, std::numeric_limits<double>::infinity()};
    // Picks the last point at or before sLo, so the segment containing sLo is searched whole. With
    // distances 0, 5 and 10 and sLo = 7, the search starts at the point at 5; a negative sLo
    // starts at the first point.
    const auto after = std::upper_bound(cumulative.begin(), cumulative.end(), sLo);
    const size_t i = after == cumulative.begin() ? 0 : static_cast<size_t>(after - cumulative.begin()) - 1;
    Nearest best{cumulative[i], std::numeric_limits<double>::infinity()};
    for (size_t k = i; k + 1 < points.size(); ++k) {
        if (cumulative[k] > sHi) break;
        const Point m = points[k + 1] - points[k];
        const double m2 = dot(m, m);
        // Clamping u keeps the foot of the perpendicular on the segment, so a point beyond either
        // end is measured to that end.
        const double u = m2 > 0 ? std::clamp(dot(point - points[k], m) / m2, 0.0, 1.0) : 0;
        const Point onSegment{points[k].first + u * m.first, points[k].second + u * m.second};
        const double e = norm(point - onSegment);
        if (e < best.distanceFrom) best = {cumulative[k] + u * (cumulative[k + 1] - cumulative[k]), e};
    }
    return best;
}

RideAlignment align(const TelemetrySeries& a, ClosedRange aRange, const TelemetrySeries& b,
                    std::optional<ClosedRange> bSearch, std::optional<double> bHint, double startThreshold) {
    if (!a.isValid()) throw VexaError::noTelemetry("ride A has no GPS");
    if (!b.isValid()) throw VexaError::noTelemetry("ride B has no GPS");
    const ClosedRange bRange = bSearch.value_or(ClosedRange{0, b.duration()});

    const auto [i0, i1] = a.indexRange(aRange.lower, aRange.upper);
    // The first fix in the section becomes the projection's origin and also the route's first
    // point.
    size_t originIndex = i0;
    while (originIndex <= i1 && !a.hasFix()[originIndex])
        ++originIndex;
    if (originIndex > i1) throw VexaError::noTelemetry("ride A clip has no GPS fix");
    const geo::LocalProjection frame(a.lat()[originIndex], a.lon()[originIndex]);

    const Route route = buildRoute(a, i0, i1, frame);
    if (route.points.size() < 2 || route.length() <= minRouteLength)
        throw VexaError::alignmentFailed("ride A barely moves in the selected clip");

    const Point start = route.points.front();
    // The start direction is taken over the first 15 m or more, since neighbouring points a few
    // metres apart would let GPS noise turn it.
    const auto ahead =
        std::find_if(route.cumulative.begin(), route.cumulative.end(), [](double s) { return s >= 15; });
    const Point towards = ahead == route.cumulative.end()
                              ? route.points.back()
                              : route.points[static_cast<size_t>(ahead - route.cumulative.begin())];
    const double towardsLength = norm(towards - start);
    // A route that has come back exactly to its start by that point gives no direction; the fixed
    // one avoids a division by zero.
    const Point direction = towardsLength > 0 ? Point{(towards.first - start.first) / towardsLength,
                                                      (towards.second - start.second) / towardsLength}
                                              : Point{1, 0};

    const auto [j0, j1] = b.indexRange(bRange.lower, bRange.upper);
    std::vector<Point> q;
    std::vector<bool> fixed;
    q.reserve(j1 - j0 + 1);
    fixed.reserve(j1 - j0 + 1);
    for (size_t j = j0; j <= j1; ++j) {
        q.push_back(frame.xy(b.lat()[j], b.lon()[j]));
        fixed.push_back(b.hasFix()[j]);
    }
    const size_t n = q.size();

    std::vector<Pass> passes = passesNear(q, fixed, start, startThreshold);
    std::vector<Pass> sameWay;
    // Compares B's position a second before and a second after each pass with A's start direction,
    // using the nearest available sample at either end. If no pass goes A's way, the full list
    // stays in use.
    for (const auto& pass : passes) {
        const Point moved =
            q[std::min(pass.sample + 10, n - 1)] - q[pass.sample >= 10 ? pass.sample - 10 : 0];
        if (dot(direction, moved) > 0) sameWay.push_back(pass);
    }
    if (!sameWay.empty()) passes = std::move(sameWay);
    if (passes.empty()) {
        double closest = std::numeric_limits<double>::infinity();
        for (const auto& point : q)
            closest = std::min(closest, norm(point - start));
        throw VexaError::alignmentFailed(formatText(
            "ride B never passes within %.0f m of A's start (closest %.0f m)", startThreshold, closest));
    }

    // Without a hint the earliest pass wins; with one, the strict comparison keeps the earlier of
    // two equally near passes.
    Pass chosen = passes.front();
    if (bHint) {
        auto timeOf = [first = j0](const Pass& pass) {
            return static_cast<double>(first + pass.sample) / 10;
        };
        for (const auto& pass : passes)
            if (std::fabs(timeOf(pass) - *bHint) < std::fabs(timeOf(chosen) - *bHint)) chosen = pass;
    }
    const double bStart = crossingTime(q, start, direction, chosen.sample, j0);

    // A is followed along its own route too, so both progress lists come from the same projection
    // and windowing.
    Track trackA = follow(a, route, frame, aRange.lower, aRange.upper);
    Track trackB = follow(b, route, frame, bStart, bRange.upper);
    if (trackA.times.size() < 2 || trackB.times.size() < 2)
        throw VexaError::alignmentFailed("not enough overlapping GPS");

    RideAlignment result;
    result.aStart = aRange.lower;
    result.aEnd = aRange.upper;
    result.bStart = bStart;
    result.bAvailableEnd = bRange.upper;
    // This is the distance at the closest sample of the pass, whereas bStart is the interpolated
    // line crossing.
    result.startOffsetMeters = chosen.distance;
    result.routeLength = route.length();
    result.coveredLength = trackB.progress.back();
    result.aT = std::move(trackA.times);
    result.aS = std::move(trackA.progress);
    result.bT = std::move(trackB.times);
    result.bS = std::move(trackB.progress);
    result.method = RideAlignment::Method::gps;
    return result;
}

} // namespace vexa::RouteAligner
