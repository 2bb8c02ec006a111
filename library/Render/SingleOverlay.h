#pragma once

#include "Align/TimeMap.h"
#include "Project/Ride.h"
#include "Widgets/OverlayConfig.h"
#include "Widgets/OverlayRenderer.h"
#include "Widgets/SnapshotProvider.h"
#include "platform/image/Geometry.h"

#include <memory>
#include <stop_token>
#include <utility>

namespace vexa::CompositionFactory {

// Whether a ride has the data a widget shows: GPS for speed, distance and the
// map, the linked activity's channel for rider data, motion lanes for lean and
// G-force, an engine reading for RPM and gear.
bool isAvailable(WidgetKind kind, const Ride& ride, const OverlayConfig& overlay);

// The overlay of one ride, assembled once per build: the shown widgets the ride
// has data for, laid out in the widget area clear of the logo, with the route
// map, elevation profile and data trace prepared. The map picture is fetched
// from `maps` for the styles that need one, without waiting; without it the
// plain panel is drawn. Throws Cancelled once `stop` is requested.
std::shared_ptr<const OverlayRenderer> singleOverlay(const Ride& ride, const TimeMap& timeMap,
                                                     double clipStart, std::pair<double, double> routeRange,
                                                     double gaugeMax, const OverlayConfig& overlay,
                                                     image::Size renderSize, const image::Insets& safeInsets,
                                                     std::shared_ptr<const SnapshotProvider> maps = nullptr,
                                                     std::stop_token stop = {});

// Another stretch of the same ride over the same route range: `prepared`'s
// layout, route map, elevation profile and data trace, with composition time
// mapped onto the ride by `timeMap` and figures counted from `clipStart`.
std::shared_ptr<const OverlayRenderer> retimedOverlay(const OverlayRenderer& prepared,
                                                      const OverlayConfig& overlay, const TimeMap& timeMap,
                                                      double clipStart);

} // namespace vexa::CompositionFactory
