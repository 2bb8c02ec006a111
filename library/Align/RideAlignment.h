#pragma once

#include "Align/SyncMark.h"
#include "Align/TimeMap.h"
#include "Core/ClosedRange.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa {

// How ride B's footage corresponds to a section of ride A: for every point of
// A's section, when B was at the same place. Progress is metres along A's route
// for `gps`, and A's video time since `aStart` for `manual` (the marks' measure
// of place).
struct RideAlignment {
    enum class Method { gps, manual };

    double aStart = 0;
    double aEnd = 0;
    double bStart = 0;
    double bAvailableEnd = 0;
    double startOffsetMeters = 0;
    double routeLength = 0;
    double coveredLength = 0;
    std::vector<double> aT;
    std::vector<double> aS;
    std::vector<double> bT;
    std::vector<double> bS;
    Method method = Method::gps;
    std::vector<SyncMark> marks;

    // The alignment made from marks set by hand on both videos. Throws
    // VexaError::alignmentFailed when the marks cannot place B on the section.
    // Marks with a non-finite time are left out.
    static RideAlignment manual(std::vector<SyncMark> marks, ClosedRange aRange, double bDuration);

    double aDistance(double t) const;
    double bDistance(double t) const;
    std::optional<double> aTime(double distance) const;
    std::optional<double> bTime(double distance) const;

    // Seconds that B is behind A at the place where A is at time t; absent
    // outside the measured stretch.
    std::optional<double> gap(double aTime) const;
    // Seconds both rides can be played together from their starts.
    double raceDuration() const;
    // Maps (a, b) holding B at A's place, one point every `step` seconds of the
    // composition. A non-positive, non-finite or vanishingly small step gives
    // the two-point fallback maps.
    std::pair<TimeMap, TimeMap> positionLockedMaps(double step) const;
    // The one-line status text.
    std::string summary() const;

    bool operator==(const RideAlignment&) const = default;
};

std::string_view rawValue(RideAlignment::Method method);
std::optional<RideAlignment::Method> rideAlignmentMethod(std::string_view raw);

} // namespace vexa
