#pragma once

#include "Core/JSONCoding.h"
#include "Telemetry/UnitSystem.h"
#include "Widgets/LogoOverlay.h"
#include "Widgets/OverlayColor.h"
#include "Widgets/WidgetKind.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexa {

// A project's overlay settings: shown widgets, units, look, logo, rider
// references and where each widget sits.
struct OverlayConfig {
    std::set<WidgetKind> widgets = {WidgetKind::speedometer, WidgetKind::odometer, WidgetKind::averageSpeed,
                                    WidgetKind::timer,       WidgetKind::map,      WidgetKind::gap,
                                    WidgetKind::label,       WidgetKind::power,    WidgetKind::heartRate,
                                    WidgetKind::cadence};
    UnitSystem units = UnitSystem::imperial;
    MapStyle mapStyle = MapStyle::route;
    double scale = 1.0;
    std::optional<double> gaugeMax;
    bool averageIncludesStops = true;
    OverlayColor accent = OverlayColor::orange();
    std::vector<OverlayColor> riderColors = {OverlayColor::orange(), OverlayColor::cyan()};
    std::optional<LogoOverlay> logo;
    std::optional<double> ftp;
    std::optional<double> maxHeartRate;
    std::vector<WidgetPlace> layout; // empty means the default layout
    TraceChannel traceChannel = TraceChannel::speed;

    bool contains(WidgetKind kind) const { return widgets.contains(kind); }
    // The stored layout completed with every kind missing from it, in default order.
    std::vector<WidgetPlace> places() const;
    WidgetSlot slot(WidgetKind kind) const;
    // For the given kinds only, each slot's kinds in `places` order.
    std::map<WidgetSlot, std::vector<WidgetKind>> arrangement(const std::vector<WidgetKind>& kinds) const;
    bool hasCustomLayout() const;

    JSON toJSON() const;
    static OverlayConfig fromJSON(const JSON& value, const std::string& path);

    bool operator==(const OverlayConfig&) const = default;
};

} // namespace vexa
