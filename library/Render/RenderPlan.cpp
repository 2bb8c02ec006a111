/*
 * Turns composition time into the progress of a transition.
 */
#include "Render/RenderPlan.h"

#include <algorithm>

namespace vexa {

double RenderPlan::LaneTransition::progress(double time) const {
    const double width = range.upper - range.lower;
    if (!(width > 0)) return 1;
    const double p = (time - range.lower) / width;
    // Range 2 to 4 gives 0.5 at 3; NaN gives 0.
    return p > 0 ? std::min(p, 1.0) : 0;
}

} // namespace vexa
