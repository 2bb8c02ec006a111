#include "app/Compare/CompareRules.h"

#include "Render/CompareComposition.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::compare {

double exportDuration(const RideAlignment& alignment, CompareMode mode) {
    // The length the written file will have: a position-locked comparison ends
    // where ride B stops reaching ride A's places, at its last half-second step,
    // and none is shorter than the shortest comparison.
    return CompositionFactory::compareTiming(alignment, mode, std::nullopt).duration;
}

bool hasMarkNear(const std::vector<SyncMark>& marks, double aTime) {
    return std::any_of(marks.begin(), marks.end(),
                       [aTime](const SyncMark& mark) { return std::abs(mark.a - aTime) < 0.05; });
}

size_t markNumber(const std::vector<SyncMark>& marks, const UUID& id) {
    const auto found =
        std::find_if(marks.begin(), marks.end(), [&id](const SyncMark& mark) { return mark.id == id; });
    return found == marks.end() ? marks.size() : static_cast<size_t>(found - marks.begin()) + 1;
}

MarkingStart markingStart(const std::vector<SyncMark>& marks, double aIn) {
    if (marks.empty()) return {aIn, 0};
    const auto last = std::max_element(marks.begin(), marks.end(),
                                       [](const SyncMark& l, const SyncMark& r) { return l.a < r.a; });
    return {last->a, last->b};
}

double secondsStepTarget(double current, double delta) {
    const double target = current + delta;
    return target >= 0 ? target : 0; // a NaN fails the test too
}

} // namespace vexa::app::compare
