#include "app/Edit/PanelHeight.h"

#include "app/Preview/DataLaneLayout.h"

#include <algorithm>

namespace vexa::app {

namespace {
// The trim strip's insets above and below it.
constexpr double stripInsets = 26;
// Filmstrip, ruler and the gaps round them, without lanes.
constexpr double filmstripOnly = 78;
// The same part when lanes follow the ruler.
constexpr double filmstripAboveLanes = 84;
// The most of the workspace the automatic height takes: the preview keeps the rest
// and the lanes scroll.
constexpr double automaticShare = 0.55;
} // namespace

double PanelHeight::automatic() const {
    const double content =
        laneKinds.empty() ? filmstripOnly : DataLaneLayout::height(laneKinds) + filmstripAboveLanes;
    return headerHeight + stripInsets + content;
}

double PanelHeight::minimum() const {
    const double content =
        laneKinds.empty() ? filmstripOnly : DataLaneLayout::leastShownHeight(laneKinds) + filmstripAboveLanes;
    return headerHeight + stripInsets + content;
}

double PanelHeight::clamp(double height, double total) const {
    const double ceiling = total - (cropping ? 220 : 160);
    const double least = minimum();
    return std::min(std::max(ceiling, least), std::max(height, least));
}

double PanelHeight::height(double total) const {
    return clamp(savedHeight > 0 ? savedHeight : std::min(automatic(), total * automaticShare), total);
}

} // namespace vexa::app
