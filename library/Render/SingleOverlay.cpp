/*
 * Decides which widgets a ride can feed and prepares the renderer that draws them. singleOverlay
 * filters the configured kinds through isAvailable, builds the map, profile and trace, drops a
 * kind whose data could not be made, and lays out what is left. That order matters because the
 * layout must see the final list. retimedOverlay starts from a finished renderer and changes how
 * time is read, so the costly parts are not built again.
 */
#include "Render/SingleOverlay.h"

#include "Core/Job.h"
#include "Render/CompositionOperations.h"
#include "Widgets/ElevationProfile.h"
#include "Widgets/LogoPainter.h"
#include "Widgets/MapWidget.h"
#include "Widgets/OverlayLayout.h"
#include "Widgets/TraceData.h"

#include <algorithm>
#include <cmath>

namespace vexa::CompositionFactory {

namespace {

constexpr int profileSamples = 160;
constexpr int traceSamples = 480;

// Needs a linked activity, the channel itself and at least one finite value in it; a channel
// holding nothing but NaN counts as absent.
bool hasChannelData(const Ride& ride, ActivityMetric metric) {
    const auto& activity = ride.extras().activity;
    if (!activity) return false;
    const auto channel = activity->channels.find(metric);
    return channel != activity->channels.end() && std::any_of(channel->second.begin(), channel->second.end(),
                                                              [](double v) { return std::isfinite(v); });
}

void remove(std::vector<WidgetKind>& kinds, WidgetKind kind) {
    std::erase(kinds, kind);
}

bool contains(const std::vector<WidgetKind>& kinds, WidgetKind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

} // namespace

// `overlay` matters just for the trace, whose channel is chosen there. The other answers depend on
// the ride alone.
bool isAvailable(WidgetKind kind, const Ride& ride, const OverlayConfig& overlay) {
    const bool gps = ride.series() && ride.series()->isValid();
    const RideExtras& extras = ride.extras();
    switch (kind) {
    case WidgetKind::speedometer:
    case WidgetKind::odometer:
    case WidgetKind::averageSpeed:
    case WidgetKind::map:
        return gps;
    case WidgetKind::timer:
        return true;
    // A gap and a label show no ride data, so they never pass the filter in singleOverlay.
    case WidgetKind::gap:
    case WidgetKind::label:
        return false;
    case WidgetKind::power:
        return hasChannelData(ride, ActivityMetric::power);
    case WidgetKind::heartRate:
        return hasChannelData(ride, ActivityMetric::heartRate);
    case WidgetKind::cadence:
        return hasChannelData(ride, ActivityMetric::cadence);
    case WidgetKind::temperature:
        return hasChannelData(ride, ActivityMetric::temperature);
    case WidgetKind::elevation:
    case WidgetKind::gradient:
        // Any one source is enough: a valid GPS series serves when the activity has neither
        // altitude nor grade.
        return hasChannelData(ride, ActivityMetric::altitude) ||
               hasChannelData(ride, ActivityMetric::grade) || gps;
    case WidgetKind::lean:
        return extras.motion.contains(DataLaneKind::lean);
    case WidgetKind::gForce:
        return extras.motion.contains(DataLaneKind::gForce);
    case WidgetKind::trace:
        return ride.series() && TraceData::available(overlay.traceChannel, *ride.series(), extras);
    case WidgetKind::tachometer:
    case WidgetKind::rpm:
        return extras.engine.has_value();
    case WidgetKind::gear:
        // An engine reading whose line entries are all negative still feeds the tachometer and
        // RPM, but not the gear.
        return extras.engine && std::any_of(extras.engine->line.begin(), extras.engine->line.end(),
                                            [](int64_t line) { return line >= 0; });
    }
    return false;
}

std::shared_ptr<const OverlayRenderer> singleOverlay(const Ride& ride, const TimeMap& timeMap,
                                                     double clipStart, std::pair<double, double> routeRange,
                                                     double gaugeMax, const OverlayConfig& overlay,
                                                     image::Size renderSize, const image::Insets& safeInsets,
                                                     std::shared_ptr<const SnapshotProvider> maps,
                                                     std::stop_token stop) {
    throwIfStopped(stop);
    // Pixels per layout unit, with the user's widget scale included; the sizes and margins below
    // are multiples of it.
    const double u = overlay.widgetScale() * OverlayLayout::unit(renderSize);
    const image::Rect area = widgetArea(renderSize, safeInsets, overlay.widgetScale());
    const image::Color accent{overlay.accent.r, overlay.accent.g, overlay.accent.b, overlay.accent.a};

    std::vector<WidgetKind> kinds;
    // The kinds keep the order of singleWidgetKinds, whatever order the configuration has.
    for (WidgetKind kind : singleWidgetKinds)
        if (overlay.contains(kind) && isAvailable(kind, ride, overlay)) kinds.push_back(kind);

    LaneOverlay lane;
    lane.series = ride.series();
    lane.timeMap = timeMap;
    lane.clipStart = clipStart;
    lane.color = accent;
    lane.gaugeMax = gaugeMax;
    lane.extras = ride.sharedExtras();
    if (contains(kinds, WidgetKind::map)) {
        // The map is a square of 320 units: with u = 1.5 it is 480 pixels a side.
        const image::Rect side = OverlayLayout::integral({0, 0, u * 320, u * 320});
        lane.map = MapWidget::make(side.size(), u, {{ride.series(), timeMap, accent, routeRange}},
                                   overlay.mapStyle, accent, std::move(maps));
        // Without a map the kind must go too, or the layout would hold a place for a widget with
        // nothing to draw. The profile and trace below follow the same rule.
        if (!lane.map) remove(kinds, WidgetKind::map);
        throwIfStopped(stop);
    }
    if (contains(kinds, WidgetKind::elevation)) {
        lane.profile = ElevationProfile::make(*ride.series(), ride.extras(), routeRange, profileSamples);
        if (!lane.profile) remove(kinds, WidgetKind::elevation);
    }
    if (contains(kinds, WidgetKind::trace)) {
        // The series can be dereferenced because isAvailable lets the trace through only when the
        // ride has one.
        lane.trace =
            TraceData::make(overlay.traceChannel, *ride.series(), ride.extras(), routeRange, traceSamples);
        if (!lane.trace) remove(kinds, WidgetKind::trace);
    }
    throwIfStopped(stop);
    // Stays empty when no logo is set or it cannot be placed; the widgets then have the whole
    // area.
    std::optional<image::Rect> logo;
    if (overlay.logo)
        if (const auto placed = LogoPainter::place(*overlay.logo, renderSize, safeInsets))
            logo = placed->rect;
    // Runs last, once `kinds` holds just the widgets whose data exists.
    lane.items = OverlayLayout::place(overlay.arrangement(kinds), u, area, 12 * u, logo);

    return std::make_shared<const OverlayRenderer>(overlay, std::vector<LaneOverlay>{std::move(lane)});
}

std::shared_ptr<const OverlayRenderer> retimedOverlay(const OverlayRenderer& prepared,
                                                      const OverlayConfig& overlay, const TimeMap& timeMap,
                                                      double clipStart) {
    // Works on a copy, so `prepared` stays as it was and can go on being used. Widget positions
    // and the gauge scale are carried over too: a different arrangement in `overlay` does not move
    // anything here.
    std::vector<LaneOverlay> lanes = prepared.lanes();
    for (LaneOverlay& lane : lanes) {
        lane.timeMap = timeMap;
        lane.clipStart = clipStart;
        // One time map is passed because singleOverlay makes the map with a single route.
        if (lane.map) lane.map = lane.map->retimed({timeMap});
    }
    return std::make_shared<const OverlayRenderer>(overlay, std::move(lanes));
}

} // namespace vexa::CompositionFactory
