#include "Widgets/WidgetKind.h"

namespace vexa {
namespace {

template <typename Enum, size_t N>
std::optional<Enum> parseRaw(const std::array<std::string_view, N>& names, std::string_view raw) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == raw) return static_cast<Enum>(i);
    return std::nullopt;
}

constexpr std::array<std::string_view, widgetKindCount> kindNames = {
    "speedometer", "odometer",  "averageSpeed", "timer",       "map",       "gap",      "label",
    "power",       "heartRate", "cadence",      "temperature", "elevation", "gradient", "lean",
    "gForce",      "trace",     "tachometer",   "rpm",         "gear"};

using S = WidgetSlot;
constexpr std::array<WidgetSlot, widgetKindCount> kindSlots = {
    S::bottomLeft,   S::bottomRight,  S::bottomRight, S::bottomRight, S::topRight,
    S::bottomCenter, S::topLeft,      S::topLeft,     S::topLeft,     S::topLeft,
    S::topLeft,      S::bottomCenter, S::topLeft,     S::topLeft,     S::topLeft,
    S::bottomCenter, S::bottomRight,  S::topLeft,     S::bottomLeft};

constexpr std::array<std::string_view, 8> slotNames = {"topLeft",      "topCenter",   "topRight",
                                                       "middleLeft",   "middleRight", "bottomLeft",
                                                       "bottomCenter", "bottomRight"};
constexpr std::array<std::string_view, 7> channelNames = {"speed", "power",  "heartRate", "cadence",
                                                          "lean",  "gForce", "rpm"};
constexpr std::array<std::string_view, 4> styleNames = {"route", "standard", "satellite", "hybrid"};

} // namespace

std::string_view rawValue(WidgetKind kind) {
    return kindNames[static_cast<size_t>(kind)];
}
std::optional<WidgetKind> widgetKind(std::string_view raw) {
    return parseRaw<WidgetKind>(kindNames, raw);
}
WidgetKind widgetKindAt(size_t index) {
    return static_cast<WidgetKind>(index);
}

std::string_view rawValue(WidgetSlot slot) {
    return slotNames[static_cast<size_t>(slot)];
}
std::optional<WidgetSlot> widgetSlot(std::string_view raw) {
    return parseRaw<WidgetSlot>(slotNames, raw);
}
WidgetSlot defaultSlot(WidgetKind kind) {
    return kindSlots[static_cast<size_t>(kind)];
}

const std::array<WidgetKind, 17> defaultWidgetOrder = {
    WidgetKind::speedometer, WidgetKind::gear,   WidgetKind::tachometer, WidgetKind::averageSpeed,
    WidgetKind::odometer,    WidgetKind::timer,  WidgetKind::map,        WidgetKind::elevation,
    WidgetKind::trace,       WidgetKind::power,  WidgetKind::heartRate,  WidgetKind::cadence,
    WidgetKind::lean,        WidgetKind::gForce, WidgetKind::rpm,        WidgetKind::gradient,
    WidgetKind::temperature};

JSON WidgetPlace::toJSON() const {
    return {{"kind", rawValue(kind)}, {"slot", rawValue(slot)}};
}

WidgetPlace WidgetPlace::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("kind", enumReader(widgetKind)), object.required("slot", enumReader(widgetSlot))};
}

std::string_view rawValue(TraceChannel channel) {
    return channelNames[static_cast<size_t>(channel)];
}
std::optional<TraceChannel> traceChannel(std::string_view raw) {
    return parseRaw<TraceChannel>(channelNames, raw);
}

std::string_view rawValue(MapStyle style) {
    return styleNames[static_cast<size_t>(style)];
}
std::optional<MapStyle> mapStyle(std::string_view raw) {
    return parseRaw<MapStyle>(styleNames, raw);
}

} // namespace vexa
