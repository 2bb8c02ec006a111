#pragma once

#include "Core/JSONCoding.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// The overlay widgets, in case order. Stored by the case name.
enum class WidgetKind {
    speedometer,
    odometer,
    averageSpeed,
    timer,
    map,
    gap,
    label,
    power,
    heartRate,
    cadence,
    temperature,
    elevation,
    gradient,
    lean,
    gForce,
    trace,
    tachometer,
    rpm,
    gear,
};
inline constexpr size_t widgetKindCount = 19;

std::string_view rawValue(WidgetKind kind);
std::optional<WidgetKind> widgetKind(std::string_view raw);
WidgetKind widgetKindAt(size_t index);

// The eight cells of a three-by-three grid over the frame, without the centre.
enum class WidgetSlot {
    topLeft,
    topCenter,
    topRight,
    middleLeft,
    middleRight,
    bottomLeft,
    bottomCenter,
    bottomRight
};

std::string_view rawValue(WidgetSlot slot);
std::optional<WidgetSlot> widgetSlot(std::string_view raw);
WidgetSlot defaultSlot(WidgetKind kind);
// Stacking order of the kinds in the default layout; gap and label are not in it.
extern const std::array<WidgetKind, 17> defaultWidgetOrder;

// One layout entry.
struct WidgetPlace {
    WidgetKind kind = WidgetKind::speedometer;
    WidgetSlot slot = WidgetSlot::topLeft;

    JSON toJSON() const;
    static WidgetPlace fromJSON(const JSON& value, const std::string& path);

    bool operator==(const WidgetPlace&) const = default;
};

// The channel plotted by the data-trace widget.
enum class TraceChannel { speed, power, heartRate, cadence, lean, gForce, rpm };

std::string_view rawValue(TraceChannel channel);
std::optional<TraceChannel> traceChannel(std::string_view raw);

enum class MapStyle { route, standard, satellite, hybrid };

std::string_view rawValue(MapStyle style);
std::optional<MapStyle> mapStyle(std::string_view raw);

} // namespace vexa
