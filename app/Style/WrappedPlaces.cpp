/*
 * Places items in one pass, keeping the next left edge and line.
 */
#include "app/Style/WrappedPlaces.h"

#include <algorithm>

namespace vexa::app {

std::vector<WrappedPlace> wrappedPlaces(const std::vector<int>& widths, int available, int spacing) {
    std::vector<WrappedPlace> places;
    places.reserve(widths.size());
    int x = 0;
    size_t line = 0;
    for (const int itemWidth : widths) {
        const int width = std::min(itemWidth, std::max(available, 1));
        if (x > 0 && x + width > available) {
            ++line;
            x = 0;
        }
        places.push_back({x, width, line});
        x += width + spacing;
    }
    return places;
}

} // namespace vexa::app
