/*
 * Turns a time into a zoom factor: 1 before the span, `end` after it, 1 throughout an empty span.
 */
#include "Project/PhotoMotion.h"

#include <algorithm>
#include <cmath>

namespace vexa {

double PhotoMotion::zoom(double time) const {
    const double length = span.upper - span.lower;
    if (!(length > 0)) return 1;
    double p = (time - span.lower) / length;
    p = std::isnan(p) ? 0 : std::clamp(p, 0.0, 1.0);
    return 1 + (end - 1) * (0.65 * p + 0.35 * p * p * (3 - 2 * p));
}

} // namespace vexa
