/*
 * Reads volume curves, multiplies them and writes them to a mix input. value interpolates one
 * curve at one moment; multiplied evaluates two curves at the times of both through sides, which
 * falls back on value where a curve has no point; apply turns a curve into volume commands. The
 * scans rely on points in ascending time.
 */
#include "Audio/GainCurve.h"

#include "Core/CompositionTime.h"

#include <algorithm>
#include <cmath>

namespace vexa {
namespace {

constexpr double stepWidth = 1e-9;    // points closer than this are a step when read
constexpr double shortestRamp = 1e-4; // seconds; closer points are written as a step

} // namespace

double GainCurve::value(double time) const {
    if (points.empty()) return 1;
    if (time <= points.front().time || points.size() == 1) return points.front().gain;
    for (size_t k = 1; k < points.size(); ++k) {
        const Point& a = points[k - 1];
        const Point& b = points[k];
        // The scan stops at the first point at or after time, so a.time < time <= b.time and the
        // width divided by is above zero. Points (1, 0) and (3, 1) read at 2 give 0 + 1 · 1 / 2 =
        // 0.5.
        if (b.time < time) continue;
        if (b.time - a.time < stepWidth) return b.gain;
        return a.gain + (b.gain - a.gain) * (time - a.time) / (b.time - a.time);
    }
    return points.back().gain;
}

namespace {

// The curve's value just before and just after `time`: they differ only
// across a step, where the first and the last point at that time hold them.
std::pair<double, double> sides(const GainCurve& curve, double time) {
    const auto& points = curve.points;
    // Exact comparison works here because multiplied passes times copied unchanged from the
    // curves' points.
    const auto first = std::find_if(points.begin(), points.end(),
                                    [time](const GainCurve::Point& p) { return p.time == time; });
    if (first == points.end()) {
        const double v = curve.value(time);
        return {v, v};
    }
    auto last = first;
    while (std::next(last) != points.end() && std::next(last)->time == time)
        ++last;
    return {first->gain, last->gain};
}

} // namespace

GainCurve GainCurve::multiplied(const GainCurve& other) const {
    std::vector<double> times;
    for (const Point& p : points)
        times.push_back(p.time);
    for (const Point& p : other.points)
        times.push_back(p.time);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    GainCurve product;
    for (double t : times) {
        const auto [beforeA, afterA] = sides(*this, t);
        const auto [beforeB, afterB] = sides(other, t);
        // A step from 1 to 0.5 at 2 s times a constant 0.8 gives (2, 0.8) and (2, 0.4). Where both
        // sides agree, one point is enough.
        product.points.push_back({t, beforeA * beforeB});
        if (afterA * afterB != beforeA * beforeB) product.points.push_back({t, afterA * afterB});
    }
    return product;
}

void GainCurve::apply(media::AudioMixInputParameters& parameters) const {
    if (points.empty()) return;
    parameters.setVolume(static_cast<float>(points.front().gain), media::MediaTime::zero());
    for (size_t k = 1; k < points.size(); ++k) {
        const Point& a = points[k - 1];
        const Point& b = points[k];
        // Points 0.05 ms apart become a jump at the later time; with equal gains they need no
        // command.
        if (b.time - a.time > shortestRamp)
            parameters.setVolumeRamp(
                static_cast<float>(a.gain), static_cast<float>(b.gain),
                media::TimeRange::fromStartEnd(compositionTime(a.time), compositionTime(b.time)));
        else if (b.gain != a.gain)
            parameters.setVolume(static_cast<float>(b.gain), compositionTime(b.time));
    }
}

} // namespace vexa
