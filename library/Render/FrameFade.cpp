/*
 * Holds both fades within the movie and gives the brightness at a time as the lower of the two
 * ramps.
 */
#include "Render/FrameFade.h"

#include <algorithm>

namespace vexa {
namespace {
// An 8 s fade in a 10 s movie is held to 5 s.
double held(double fade, double total) {
    const double most = std::min(fade, total / 2);
    return most > 0 ? most : 0; // NaN: no fade
}
} // namespace

FrameFade::FrameFade(double start, double end, double total)
    : start(held(start, total)), end(held(end, total)), total(total) {}

double FrameFade::level(double time) const {
    double level = 1;
    if (start > 0) level = std::clamp(time / start, 0.0, 1.0);
    if (end > 0) level = std::min(level, std::max((total - time) / end, 0.0));
    return level;
}

} // namespace vexa
