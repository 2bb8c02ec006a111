/*
 * Reads a sampled curve in both directions: at gives the value at a position, firstReach the place
 * where a level is first met. Each narrows to two neighbouring entries and interpolates between
 * them.
 */
#include "Align/Interp.h"

#include <algorithm>

namespace vexa::Interp {
namespace {

// Both lists are read at the same indices; a shorter answer list shortens the
// search rather than letting it read past its end.
size_t commonSize(std::span<const double> a, std::span<const double> b) {
    return std::min(a.size(), b.size());
}

} // namespace

double at(std::span<const double> xs, std::span<const double> ys, double x) {
    const size_t n = commonSize(xs, ys);
    if (n == 0) return 0;
    if (x <= xs[0]) return ys[0];
    if (x >= xs[n - 1]) return ys[n - 1];
    size_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        // Keeps xs[lo] <= x < xs[hi], so among equal positions the last one becomes lo.
        if (xs[mid] <= x)
            lo = mid;
        else
            hi = mid;
    }
    const double span = xs[hi] - xs[lo];
    if (span > 0) return ys[lo] + (x - xs[lo]) * (ys[hi] - ys[lo]) / span;
    return ys[lo];
}

std::optional<double> firstReach(std::span<const double> ys, std::span<const double> xs, double level) {
    const size_t n = commonSize(xs, ys);
    if (n == 0 || !(level <= xs[n - 1] + 1e-9)) return std::nullopt;
    if (level <= xs[0]) return ys[0];
    size_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        // Strict comparison keeps xs[lo] below the level: for 0, 5, 5, 9 and level 5, hi ends on
        // index 1, the first 5.
        if (xs[mid] < level)
            lo = mid;
        else
            hi = mid;
    }
    const double span = xs[hi] - xs[lo];
    if (span > 0) return ys[lo] + (level - xs[lo]) * (ys[hi] - ys[lo]) / span;
    return ys[hi];
}

} // namespace vexa::Interp
