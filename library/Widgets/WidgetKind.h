#pragma once

#include "Core/JSONCoding.h"
#include "platform/image/Geometry.h"

#include <array>
#include <optional>
#include <set>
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

// Groups of the overlay inspector; the raw value is the title.
enum class WidgetGroup { ride, rider, motion, engine, compare };

std::string_view rawValue(WidgetKind kind);
std::optional<WidgetKind> widgetKind(std::string_view raw);
WidgetKind widgetKindAt(size_t index);
std::string_view title(WidgetKind kind);
WidgetGroup group(WidgetKind kind);
std::string_view title(WidgetGroup group);
// Speed, distance, average speed and the map draw nothing without usable GPS.
bool needsGPS(WidgetKind kind);
// Command-line names such as "hr" or "tacho", case-insensitive.
std::optional<WidgetKind> widgetKindFromCLIName(std::string_view name);
// The kinds offered for a single ride (all but gap and label), in inspector order.
extern const std::array<WidgetKind, 17> singleWidgetKinds;

enum class WidgetPreset { cycling, motorcycling };

std::string_view title(WidgetPreset preset);
std::set<WidgetKind> presetWidgets(WidgetPreset preset);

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
inline constexpr std::array<WidgetSlot, 8> allWidgetSlots = {
    WidgetSlot::topLeft,     WidgetSlot::topCenter,  WidgetSlot::topRight,     WidgetSlot::middleLeft,
    WidgetSlot::middleRight, WidgetSlot::bottomLeft, WidgetSlot::bottomCenter, WidgetSlot::bottomRight};

std::string_view rawValue(WidgetSlot slot);
std::optional<WidgetSlot> widgetSlot(std::string_view raw);
std::string_view title(WidgetSlot slot);
WidgetSlot defaultSlot(WidgetKind kind);
int column(WidgetSlot slot); // 0...2, left to right
int row(WidgetSlot slot);    // 0...2, top to bottom
bool isBottomRow(WidgetSlot slot);
// None for the centre cell and for cells outside the grid.
std::optional<WidgetSlot> widgetSlotAt(int column, int row);
// The slot's cell of `frame`.
image::Rect zone(WidgetSlot slot, const image::Rect& frame);
// The slot under `point`; a point outside `frame` takes the nearest edge cell, a
// point in the centre cell the nearest edge slot. None for an empty frame.
std::optional<WidgetSlot> widgetSlotAt(const image::Point& point, const image::Rect& frame);
std::string_view cliName(WidgetSlot slot);
// "bottom_centre", "BR", "top-right"...; "center" is no slot.
std::optional<WidgetSlot> widgetSlotFromCLIName(std::string_view name);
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
std::string_view title(TraceChannel channel);
bool needsMotion(TraceChannel channel);
bool needsEngine(TraceChannel channel);
std::optional<TraceChannel> traceChannelFromCLIName(std::string_view name);

enum class MapStyle { route, standard, satellite, hybrid };

std::string_view rawValue(MapStyle style);
std::optional<MapStyle> mapStyle(std::string_view raw);

} // namespace vexa
