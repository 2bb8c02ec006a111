/*
 * Checks and stores matched lists of composition and source times, and looks up source times by
 * interpolating between them. Validation happens once, in the constructor, so the lookups need no
 * checks of their own.
 */
#include "Align/TimeMap.h"

#include "Align/Interp.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace vexa {
namespace {

void check(const std::vector<double>& comp, const std::vector<double>& src) {
    if (comp.empty() || comp.size() != src.size())
        throw std::invalid_argument("time map needs equal, non-zero numbers of points (got " +
                                    std::to_string(comp.size()) + " composition and " +
                                    std::to_string(src.size()) + " source times)");
    for (size_t i = 0; i < comp.size(); ++i) {
        if (!std::isfinite(comp[i]) || !std::isfinite(src[i]))
            throw std::invalid_argument("time map point " + std::to_string(i) + " is not a finite time");
        // Equal neighbours pass, since a repeated composition time marks a jump.
        if (i > 0 && comp[i] < comp[i - 1])
            throw std::invalid_argument("time map composition times go back at point " + std::to_string(i));
    }
}

} // namespace

TimeMap::TimeMap(std::vector<double> comp, std::vector<double> src)
    : comp_(std::move(comp)), src_(std::move(src)) {
    // Checks the members, because the parameters have already been moved from.
    check(comp_, src_);
}

TimeMap TimeMap::linear(double start, double duration) {
    return TimeMap({0, duration}, {start, start + duration});
}

double TimeMap::duration() const {
    return comp_.empty() ? 0 : comp_.back();
}

std::pair<double, double> TimeMap::sourceBounds() const {
    // Construction refuses empty lists, but a map that has been moved from can have them.
    if (src_.empty()) return {0, 0};
    return {src_.front(), src_.back()};
}

double TimeMap::source(double t) const {
    return Interp::at(comp_, src_, t);
}

} // namespace vexa
