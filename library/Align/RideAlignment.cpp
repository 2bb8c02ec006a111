/*
 * Relates times in ride A to times in ride B through a shared distance, held as time and distance
 * tables for each ride. manual builds those tables from sync marks, with seconds of A since aStart
 * serving as the distance, so the same lookups work for either method. gap, positionLockedMaps and
 * summary then read from the tables and marks.
 */
#include "Align/RideAlignment.h"

#include "Align/Interp.h"
#include "Core/FormatText.h"
#include "Core/TimeFormat.h"
#include "Core/VexaError.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vexa {
namespace {

// Indexed by the numeric value of Method, so the order must follow that of the enumerators.
constexpr std::array<std::string_view, 2> rideMethodNames = {"gps", "manual"};

// A map longer than this many points is no request a composition can use; it
// only guards the loop against a step too small to advance.
constexpr double maxLockedPoints = 2'000'000;

// Interpolates the marks' `to` times at a `from` time, clamped to the end marks;
// the marks rise in both times, so a binary search finds the segment.
double throughMarks(const std::vector<SyncMark>& marks, double x, double SyncMark::*from,
                    double SyncMark::*to) {
    if (x <= marks.front().*from) return marks.front().*to;
    if (x >= marks.back().*from) return marks.back().*to;
    // For an x strictly between the end marks, the first mark beyond it is neither the first mark
    // nor the end iterator, so stepping back one is valid.
    const auto hi =
        std::upper_bound(marks.begin(), marks.end(), x,
                         [from](double value, const SyncMark& mark) { return value < mark.*from; });
    const SyncMark& upper = *hi;
    const SyncMark& lower = *(hi - 1);
    const double span = upper.*from - lower.*from;
    return span > 0 ? lower.*to + (x - lower.*from) * (upper.*to - lower.*to) / span : lower.*to;
}

// B time at A time p through the marks, continuing with slope 1 outside them.
double bTimeThroughMarks(const std::vector<SyncMark>& marks, double p) {
    // Outside the marks both rides are taken to run at the same pace: with a first mark of a = 10,
    // b = 4, A time 7 gives B time 1.
    if (p <= marks.front().a) return marks.front().b + (p - marks.front().a);
    if (p >= marks.back().a) return marks.back().b + (p - marks.back().a);
    return throughMarks(marks, p, &SyncMark::a, &SyncMark::b);
}

} // namespace

RideAlignment RideAlignment::manual(std::vector<SyncMark> marks, ClosedRange aRange, double bDuration) {
    // Goes before the sort, because a NaN time would break the ordering that the sort relies on.
    std::erase_if(marks,
                  [](const SyncMark& mark) { return !std::isfinite(mark.a) || !std::isfinite(mark.b); });
    std::stable_sort(marks.begin(), marks.end(),
                     [](const SyncMark& x, const SyncMark& y) { return x.a < y.a; });
    if (marks.empty()) throw VexaError::alignmentFailed("add a sync mark: find the same spot in both videos");
    // B times must rise strictly, so two marks at the same B time are refused too. The message
    // counts marks from 1, in A order.
    for (size_t i = 1; i < marks.size(); ++i)
        if (!(marks[i].b > marks[i - 1].b))
            throw VexaError::alignmentFailed(
                "marks " + std::to_string(i) + " and " + std::to_string(i + 1) +
                " are in a different order in B than in A \u2014 marks must follow "
                "the trail in both videos");

    const SyncMark& first = marks.front();
    const SyncMark& last = marks.back();
    // The A time at which B's time is 0. A first mark of a = 30, b = 10 puts it at 20; if all
    // marks lie at or before B's zero, the last one is extended forward, and otherwise zero falls
    // between marks and is interpolated.
    const double bFootageStart = first.b >= 0  ? first.a - first.b
                                 : last.b <= 0 ? last.a - last.b
                                               : throughMarks(marks, 0, &SyncMark::b, &SyncMark::a);
    const double lo = aRange.lower, hi = aRange.upper, d = bDuration;
    const double aLo = std::max(lo, bFootageStart);
    // The section must keep more than half a second after its start is moved up to B's footage.
    if (!(hi > aLo + 0.5))
        throw VexaError::alignmentFailed("the section on A ends before ride B's footage begins");

    // The mapping is straight between marks, so the section's ends and the marks inside it
    // describe it fully.
    std::vector<double> knotA{aLo};
    for (const auto& mark : marks)
        if (mark.a > aLo && mark.a < hi) knotA.push_back(mark.a);
    knotA.push_back(hi);
    std::vector<double> knotB;
    knotB.reserve(knotA.size());
    for (double p : knotA)
        knotB.push_back(bTimeThroughMarks(marks, p));

    // Cuts the curve where B's footage ends. With knots (0, 0) and (100, 120) and d = 60, the
    // crossing lies at A time 50, and (50, 60) replaces the knot beyond the end.
    const auto above = std::find_if(knotB.begin(), knotB.end(), [d](double t) { return t > d; });
    if (above != knotB.end()) {
        const size_t j = static_cast<size_t>(above - knotB.begin());
        if (j == 0) throw VexaError::alignmentFailed("the marks put the section after the end of ride B");
        // Worked out before the resize, which discards knot j. The divisor is positive because
        // knot j - 1 is at or below d and knot j above it.
        const double endA =
            knotA[j - 1] + (d - knotB[j - 1]) / (knotB[j] - knotB[j - 1]) * (knotA[j] - knotA[j - 1]);
        knotA.resize(j);
        knotB.resize(j);
        knotA.push_back(endA);
        knotB.push_back(d);
    }

    RideAlignment result;
    result.aStart = aLo;
    result.aEnd = hi;
    result.bStart = bTimeThroughMarks(marks, aLo);
    result.bAvailableEnd = d;
    result.startOffsetMeters = 0;
    result.routeLength = hi - aLo;
    result.coveredLength = knotA.back() - aLo;
    result.aT = {aLo, hi};
    // Distance here is A's elapsed seconds, so two points are enough for A, and routeLength and
    // coveredLength are in seconds as well.
    result.aS = {0, hi - aLo};
    result.bT = std::move(knotB);
    result.bS.reserve(knotA.size());
    for (double p : knotA)
        result.bS.push_back(p - aLo);
    result.method = Method::manual;
    // Moved last, since bStart above still needs the marks.
    result.marks = std::move(marks);
    return result;
}

double RideAlignment::aDistance(double t) const {
    return Interp::at(aT, aS, t);
}
double RideAlignment::bDistance(double t) const {
    return Interp::at(bT, bS, t);
}
std::optional<double> RideAlignment::aTime(double distance) const {
    return Interp::firstReach(aT, aS, distance);
}
std::optional<double> RideAlignment::bTime(double distance) const {
    return Interp::firstReach(bT, bS, distance);
}

// Positive when B took longer to reach the same spot, so A is ahead: 65 s for B against 60 s for A
// gives 5.
std::optional<double> RideAlignment::gap(double t) const {
    if (method == Method::manual) {
        // Beyond the end marks the pace is assumed rather than measured, so no gap is given there,
        // nor with a single mark.
        if (marks.size() < 2 || !(t >= marks.front().a - 1e-6 && t <= marks.back().a + 1e-6))
            return std::nullopt;
        const double tB = throughMarks(marks, t, &SyncMark::a, &SyncMark::b);
        return (tB - bStart) - (t - aStart);
    }
    const double s = aDistance(t);
    if (s > coveredLength) return std::nullopt;
    const auto tB = bTime(s);
    // The first time A reached s, not t itself, so the gap holds steady while A stands still.
    const auto tA = aTime(s);
    if (!tB || !tA) return std::nullopt;
    return (*tB - bStart) - (*tA - aStart);
}

double RideAlignment::raceDuration() const {
    return std::max(0.0, std::min(bAvailableEnd - bStart, aEnd - aStart));
}

// Plays A at normal speed and bends B's time so that both show the same spot. Sampling stops at
// the end of the section or where B has no match.
std::pair<TimeMap, TimeMap> RideAlignment::positionLockedMaps(double step) const {
    std::vector<double> comp, srcB;
    const double steps = (aEnd - aStart) / step;
    if (std::isfinite(step) && step > 0 && steps <= maxLockedPoints) {
        for (double c = 0; comp.size() <= maxLockedPoints; c += step) {
            // The tolerance keeps a last point that rounding pushes past the end: three steps of
            // 0.1 add up to slightly more than 0.3.
            if (!(aStart + c <= aEnd + 1e-9)) break;
            const double s = aDistance(aStart + c);
            if (!(s <= coveredLength)) break;
            const auto tB = bTime(s);
            if (!tB || !std::isfinite(*tB)) break;
            comp.push_back(c);
            // B's source time may pause but does not run backwards.
            srcB.push_back(srcB.empty() ? *tB : std::max(*tB, srcB.back()));
        }
    }
    // Fewer than two points make no segment, which is also the result of a zero, NaN or far too
    // small step; a map of one millisecond at normal speed stands in.
    if (comp.size() < 2) {
        comp = {0, 0.001};
        srcB = {bStart, bStart + 0.001};
    }
    // Read before comp is moved from; it gives both maps the same length.
    const double length = comp.back();
    return {TimeMap({0, length}, {aStart, aStart + length}), TimeMap(std::move(comp), std::move(srcB))};
}

std::string RideAlignment::summary() const {
    if (method == Method::gps) {
        const double share = routeLength > 0 ? coveredLength * 100 / routeLength : 0;
        return formatText(
            "B crosses A's start at %s (%.1f m away). Route %.2f km, B on route for %.2f km (%.0f%%).",
            TimeFormat::clock(bStart, true).c_str(), startOffsetMeters, routeLength / 1000,
            coveredLength / 1000, share);
    }
    std::string text = "Synced by " + std::to_string(marks.size()) + " mark" +
                       (marks.size() == 1 ? "" : "s") + " \u00b7 B starts at " +
                       TimeFormat::clock(bStart, true);
    size_t inSection = 0;
    double lastInSection = 0;
    for (const auto& mark : marks)
        if (mark.a >= aStart - 1e-6 && mark.a <= aEnd + 1e-6) {
            // Marks are sorted by A time, so the last one stored here is the latest in the
            // section.
            ++inSection;
            lastInSection = mark.a;
        }
    // One mark fixes only the offset; a gap needs a second one to measure against.
    const auto lastGap = inSection >= 2 ? gap(lastInSection) : std::nullopt;
    if (lastGap)
        return text + formatText(" \u00b7 at the last mark %s is ahead by %.1f s", *lastGap >= 0 ? "A" : "B",
                                 std::fabs(*lastGap));
    return text + " \u00b7 add a later mark (a checkpoint) to measure the gap";
}

std::string_view rawValue(RideAlignment::Method method) {
    return rideMethodNames[static_cast<size_t>(method)];
}

std::optional<RideAlignment::Method> rideAlignmentMethod(std::string_view raw) {
    for (size_t i = 0; i < rideMethodNames.size(); ++i)
        if (rideMethodNames[i] == raw) return static_cast<RideAlignment::Method>(i);
    return std::nullopt;
}

} // namespace vexa
