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
#include <utility>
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
    // Moves `kind` into `slot`, just before `before` when that sits in the slot,
    // else after the slot's last entry, else at the end. The layout then names
    // every kind.
    void move(WidgetKind kind, WidgetSlot slot, std::optional<WidgetKind> before = std::nullopt);
    // Places a dragged widget where it is dropped among the shown (kind,
    // rectangle) pairs, all in one y-down space. True when the arrangement of
    // the shown widgets changed; the layout is rewritten even when it did not.
    bool drop(WidgetKind kind, const image::Point& point, const image::Rect& frame,
              const std::vector<std::pair<WidgetKind, image::Rect>>& shown);
    bool hasCustomLayout() const;
    bool needsMotion() const;
    bool needsEngine() const;

    // The size factor to draw with: a stored value that is not finite or not
    // above 0 counts as 1, and huge ones are held to `maxScale` so they cannot
    // size absurd bitmaps.
    double widgetScale() const;
    static constexpr double maxScale = 4;
    // Rider `index`'s colour: the last stored one for an index past the list,
    // the accent when the list is empty.
    OverlayColor riderColor(size_t index) const;
    // The stored speedometer top when it is usable (finite and above 0); absent
    // means choose one from the clip.
    std::optional<double> usableGaugeMax() const;

    JSON toJSON() const;
    static OverlayConfig fromJSON(const JSON& value, const std::string& path);

    bool operator==(const OverlayConfig&) const = default;
};

} // namespace vexa
