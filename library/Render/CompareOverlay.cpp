/*
 * Lays out the widgets of a comparison and hands them to one overlay renderer for the whole frame.
 * Each ride gets its own lane with a stack of widgets and a speedometer, placed inside the part of
 * the lane that the safe insets leave free. The gap and the map belong to both rides and are
 * placed once, on or near the centre of the frame. One unit of size, taken from the first lane,
 * scales everything, so both lanes look alike.
 */
#include "Render/CompareOverlay.h"

#include "Render/CompositionOperations.h"
#include "Widgets/MapWidget.h"
#include "Widgets/OverlayLayout.h"
#include "Widgets/WidgetPainter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vexa::CompositionFactory {

namespace {

// The order here is the order of the stack, counted from the edge where it starts. In the lower
// stacked lane the label is therefore at the bottom.
constexpr std::array<WidgetKind, 4> stackKinds{WidgetKind::label, WidgetKind::timer, WidgetKind::odometer,
                                               WidgetKind::averageSpeed};

image::Rect intersection(const image::Rect& a, const image::Rect& b) {
    const double x = std::max(a.minX(), b.minX());
    const double y = std::max(a.minY(), b.minY());
    // Rectangles that do not overlap give a size of zero rather than a negative one.
    return {x, y, std::max(0.0, std::min(a.maxX(), b.maxX()) - x),
            std::max(0.0, std::min(a.maxY(), b.maxY()) - y)};
}

image::Rect inset(const image::Rect& rect, double by) {
    return {rect.x + by, rect.y + by, rect.width - 2 * by, rect.height - 2 * by};
}

// Where one lane's widgets go: which side the stack keeps to, where it starts
// and the speedometer's corner.
struct LanePlan {
    bool right = false;     // stack right-aligned
    bool upward = false;    // stack starts at the bottom and grows up
    bool speedTop = false;  // speedometer corner: top rather than bottom
    bool speedLeft = false; // speedometer corner: left rather than right
};

// Side by side, both stacks start at the top and everything keeps to the outer side, left for the
// first lane and right for the second. Stacked, the first lane has its stack at the top left and
// its speedometer at the top right; the second mirrors that at the bottom, so the seam stays free
// for the gap and the map.
LanePlan lanePlan(CompareLayout layout, size_t lane) {
    LanePlan plan;
    if (layout == CompareLayout::sideBySide) {
        plan.right = lane == 1;
        plan.speedLeft = lane == 0;
    } else {
        plan.upward = lane == 1;
        plan.speedTop = lane == 0;
    }
    return plan;
}

// Borrowed pointers that are valid only while the input they were taken from lives.
struct Rider {
    const Ride* ride;
    const TimeMap* map;
    const std::string* name;
};

LaneOverlay laneOverlay(const Rider& rider, const image::Rect& box, const LanePlan& plan, double u,
                        image::Color color, double gaugeMax, const OverlayConfig& overlay) {
    LaneOverlay lane;
    lane.series = rider.ride->series();
    lane.timeMap = *rider.map;
    lane.clipStart = rider.map->src().front();
    lane.color = color;
    lane.gaugeMax = gaugeMax;

    if (overlay.contains(WidgetKind::speedometer)) {
        const double side = 290 * u;
        const double x = plan.speedLeft ? box.minX() : box.maxX() - side;
        const double y = plan.speedTop ? box.minY() : box.maxY() - side;
        lane.items.emplace_back(WidgetKind::speedometer, OverlayLayout::integral({x, y, side, side}));
    }
    // The running edge of the stack: the top of the next widget, or its bottom when growing
    // upward. With a unit of 1 and a start at 36, an 88 high timer takes 36 to 124 and the next
    // widget starts at 136. Upward from 1044 it takes 956 to 1044 and the next one ends at 944.
    double line = plan.upward ? box.maxY() : box.minY();
    for (WidgetKind kind : stackKinds) {
        // A widget that is switched off does not move the edge, so the stack closes up without a
        // hole.
        if (!overlay.contains(kind)) continue;
        image::Size size{290 * u, 88 * u};
        if (kind == WidgetKind::label) {
            // The qualified name is needed because the variable being declared hides the function
            // of the same name. The same text and height go to both measuring and drawing, so the
            // box fits the label.
            const std::string subtitle = CompositionFactory::subtitle(*rider.ride, lane.clipStart);
            size = WidgetPainter::labelSize(54 * u, *rider.name, subtitle);
            lane.label = WidgetPainter::label(54 * u, *rider.name, subtitle, color);
        }
        const double x = plan.right ? box.maxX() - size.width : box.minX();
        const double y = plan.upward ? line - size.height : line;
        lane.items.emplace_back(kind, OverlayLayout::integral({x, y, size.width, size.height}));
        line = plan.upward ? y - 12 * u : y + size.height + 12 * u;
    }
    return lane;
}

} // namespace

std::shared_ptr<const OverlayRenderer> compareOverlay(const CompareOverlayInput& input,
                                                      const OverlayConfig& overlay, image::Size renderSize,
                                                      const image::Insets& safeInsets,
                                                      std::shared_ptr<const SnapshotProvider> maps) {
    const double w = renderSize.width;
    const double h = renderSize.height;
    const image::Rect& laneA = input.lanes.lanes[0];
    const image::Rect& laneB = input.lanes.lanes[1];
    const double u = overlay.widgetScale() * OverlayLayout::unit(laneA.size());
    // The insets are fractions of the frame: a left inset of 0.1 at a width of 1920 moves the edge
    // to 192.
    const image::Rect safe{safeInsets.left * w, safeInsets.top * h,
                           (1 - safeInsets.left - safeInsets.right) * w,
                           (1 - safeInsets.top - safeInsets.bottom) * h};
    const std::array<Rider, 2> riders{Rider{input.a, input.mapA, &input.names.first},
                                      Rider{input.b, input.mapB, &input.names.second}};
    const std::array<image::Color, 2> colors{Paint::color(overlay.riderColor(0)),
                                             Paint::color(overlay.riderColor(1))};
    // The larger maximum of the two rides goes to both lanes, so equal speeds show equally on both
    // gauges. A ride without a series adds nothing, and with neither the value stays 0.
    double commonMax = 0;
    for (const Rider& rider : riders)
        if (rider.ride->series())
            commonMax = std::max(commonMax, gaugeMax(overlay, *rider.ride->series(), *rider.map));

    std::vector<LaneOverlay> lanes;
    for (size_t i = 0; i < riders.size(); ++i) {
        const image::Rect box = inset(intersection(input.lanes.lanes[i], safe), 36 * u);
        lanes.push_back(
            laneOverlay(riders[i], box, lanePlan(input.layout, i), u, colors[i], commonMax, overlay));
    }

    const bool stacked = input.layout == CompareLayout::stacked;
    PlacedItems globalItems;
    if (overlay.contains(WidgetKind::gap)) {
        const double x = stacked ? safe.minX() + 36 * u : w / 2 - 150 * u;
        // Half the height of 96 units puts the stacked gap right across the seam. Side by side it
        // sits at the top, and the lower limit of 0 keeps a negative inset from moving it out of
        // the frame.
        const double y = stacked ? laneB.minY() - 48 * u : std::max(safe.minY(), 0.0) + 36 * u;
        globalItems.emplace_back(WidgetKind::gap, OverlayLayout::integral({x, y, 300 * u, 96 * u}));
    }
    std::shared_ptr<const MapWidget> sharedMap;
    if (overlay.contains(WidgetKind::map)) {
        const double side = 320 * u;
        const double x = stacked ? safe.maxX() - 36 * u - side : w / 2 - 160 * u;
        // Stacked, the 320 unit square is centred on the seam at the right. Side by side it is
        // centred at the bottom: with a unit of 1, a height of 1080 and no insets its top is at
        // 1080 - 36 - 320 = 724.
        const double y = stacked ? laneB.minY() - 160 * u : std::min(h, safe.maxY()) - 36 * u - side;
        const image::Rect rect = OverlayLayout::integral({x, y, side, side});
        std::vector<MapWidget::Rider> mapRiders;
        for (size_t i = 0; i < riders.size(); ++i)
            mapRiders.push_back(
                {riders[i].ride->series(), *riders[i].map, colors[i], riders[i].map->sourceBounds()});
        sharedMap = MapWidget::make(rect.size(), u, std::move(mapRiders), overlay.mapStyle, colors[0],
                                    std::move(maps));
        // The map can come back null, and then no place is reserved for it.
        if (sharedMap) globalItems.emplace_back(WidgetKind::map, rect);
    }
    return std::make_shared<const OverlayRenderer>(overlay, std::move(lanes), std::move(globalItems),
                                                   std::move(sharedMap), *input.alignment, input.names);
}

} // namespace vexa::CompositionFactory
