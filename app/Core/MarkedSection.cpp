/*
 * Works out the stretch of ride A that the marks cover, and tests marks against it.
 */
#include "app/Core/MarkedSection.h"

#include <algorithm>

namespace vexa::app {

std::optional<ClosedRange> markedSection(double aIn, double aOut, const std::vector<SyncMark>& marks) {
    if (marks.empty()) return std::nullopt;
    // The marks may come in any order.
    const auto first = std::min_element(marks.begin(), marks.end(),
                                        [](const SyncMark& x, const SyncMark& y) { return x.a < y.a; });
    const double start = std::max(aIn, first->a - 3);
    // With a first mark at 50 and In at 0, Out at 100 gives 47 to 100, and Out at 40 gives 47 to
    // 48.
    return ClosedRange{start, std::max(aOut, start + 1)};
}

bool inSection(const SyncMark& mark, ClosedRange section) {
    // The alignment's summary counts the marks of its section alike.
    return mark.a >= section.lower - 1e-6 && mark.a <= section.upper + 1e-6;
}

} // namespace vexa::app
