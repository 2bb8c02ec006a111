#pragma once

#include "Align/RideAlignment.h"
#include "Core/ClosedRange.h"

#include <optional>
#include <utility>
#include <vector>

namespace vexa {

class TelemetrySeries;

// Lines ride B up with a section of ride A by GPS alone: A's track through the
// section is the route; both rides are followed along it every tenth of a
// second, and equal progress means the same place.
namespace RouteAligner {

// A's route as a polyline in metres east and north of its first fix, with the
// strictly rising distance along it at every point.
struct Route {
    std::vector<std::pair<double, double>> points;
    std::vector<double> cumulative;

    double length() const { return cumulative.empty() ? 0 : cumulative.back(); }

    struct Nearest {
        double distanceAlong; // metres along the route
        double distanceFrom;  // metres from the point; infinite when nothing was looked at
    };
    // The nearest point on the segments between route distances sLo and sHi.
    Nearest nearest(std::pair<double, double> point, double sLo, double sHi) const;
};

// Throws VexaError::noTelemetry when either ride has no GPS (or A's section no
// fix), VexaError::alignmentFailed when A barely moves, B never passes A's
// start within `startThreshold` metres, or too little of B follows the route.
// `bSearch` defaults to the whole of B; `bHint` picks the pass nearest to it.
RideAlignment align(const TelemetrySeries& a, ClosedRange aRange, const TelemetrySeries& b,
                    std::optional<ClosedRange> bSearch, std::optional<double> bHint, double startThreshold);

} // namespace RouteAligner
} // namespace vexa
