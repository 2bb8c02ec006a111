#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace vexa::app {

// Which of a chart's numbered markers are drawn. Thousands of markers over a
// few hundred pixels would cost a repaint as many texts and show a smear: a
// marker's line is drawn unless the one before fell in the same pixel column,
// and its number only where it clears the last number drawn.
struct DrawnMarker {
    size_t index = 0;
    bool numbered = false;

    bool operator==(const DrawnMarker&) const = default;
};

// `xs` the markers' places in pixels, in their order; `numberWidth(i)` how
// wide marker i's number is, asked only of a number that may be drawn.
std::vector<DrawnMarker> drawnMarkers(const std::vector<double>& xs,
                                      const std::function<double(size_t)>& numberWidth);

} // namespace vexa::app
