/*
 * Thins a chart's markers in a single left-to-right pass.
 */
#include "app/Core/ChartMarkers.h"

#include <cmath>
#include <limits>
#include <optional>

namespace vexa::app {

std::vector<DrawnMarker> drawnMarkers(const std::vector<double>& xs,
                                      const std::function<double(size_t)>& numberWidth) {
    std::vector<DrawnMarker> drawn;
    std::optional<double> lastColumn;
    double numbersEnd = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < xs.size(); ++i) {
        const double x = xs[i];
        if (!std::isfinite(x)) continue;
        // With numbers 12 wide, markers at 10.2, 10.7 and 25 give a numbered one, none, and a
        // numbered one: the first number ends at 22.2, and 10.7 shares column 10.
        const bool numbered = x >= numbersEnd;
        if (numbered) numbersEnd = x + numberWidth(i);
        const double column = std::floor(x);
        if (!numbered && lastColumn == column) continue;
        lastColumn = column;
        drawn.push_back({i, numbered});
    }
    return drawn;
}

} // namespace vexa::app
