/*
 * Converts the widget, slot, channel and map-style enums to and from stored names, titles and
 * command-line names, and maps slots to cells of a frame. Most answers come from constant tables
 * indexed by an enumerator's numeric value, so their entries must follow the declaration order in
 * the header. Stored names are parsed back by position and must match exactly, while command-line
 * names are lowercased first and may have several spellings. WidgetPlace joins a kind and a slot
 * and saves both as stored names.
 */
#include "Widgets/WidgetKind.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vexa {
namespace {

// Changes only ASCII A to Z, whatever the locale; other bytes, such as those of UTF-8 letters,
// pass through unchanged.
std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Returns the first exact match, so a name listed twice would take its earlier value. Both callers
// pass lowercased text, so a table entry with a capital letter could never be found.
template <typename Enum, size_t N>
std::optional<Enum> lookUp(const std::pair<std::string_view, Enum> (&names)[N], std::string_view name) {
    for (const auto& [text, value] : names)
        if (text == name) return value;
    return std::nullopt;
}

// The position of the match becomes the enumerator, so this works only for enums numbered from
// zero without gaps. For example "odometer" sits at index 1 of kindNames and gives
// WidgetKind::odometer. Unknown names and names in another case give nullopt.
template <typename Enum, size_t N>
std::optional<Enum> parseRaw(const std::array<std::string_view, N>& names, std::string_view raw) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == raw) return static_cast<Enum>(i);
    return std::nullopt;
}

// WidgetPlace writes these strings to JSON, so changing one stops layouts saved with the old name
// from being read. An extra entry fails to compile, but a short list compiles and leaves empty
// views at the end.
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

constexpr std::array<std::string_view, widgetKindCount> kindTitles = {
    "Speedometer", "Distance",          "Average speed", "Timer",      "Route map",
    "Time gap",    "Rider label",       "Power",         "Heart rate", "Cadence",
    "Temperature", "Elevation profile", "Gradient",      "Lean angle", "G-force",
    "Data trace",  "Tachometer",        "RPM",           "Gear"};

using G = WidgetGroup;
constexpr std::array<WidgetGroup, widgetKindCount> kindGroups = {
    G::ride,  G::ride, G::ride, G::ride,   G::ride,   G::compare, G::compare, G::rider,  G::rider, G::rider,
    G::rider, G::ride, G::ride, G::motion, G::motion, G::ride,    G::engine,  G::engine, G::engine};

using K = WidgetKind;
// Entries must be lowercase and may repeat a kind: "HR" and "HeartRate" both reach K::heartRate.
// Underscores are not turned into hyphens here as they are for slots.
const std::pair<std::string_view, WidgetKind> kindCLINames[] = {
    {"speed", K::speedometer},
    {"speedometer", K::speedometer},
    {"odo", K::odometer},
    {"odometer", K::odometer},
    {"distance", K::odometer},
    {"avg", K::averageSpeed},
    {"average", K::averageSpeed},
    {"averagespeed", K::averageSpeed},
    {"time", K::timer},
    {"timer", K::timer},
    {"map", K::map},
    {"route", K::map},
    {"gap", K::gap},
    {"delta", K::gap},
    {"label", K::label},
    {"name", K::label},
    {"power", K::power},
    {"watts", K::power},
    {"hr", K::heartRate},
    {"heart", K::heartRate},
    {"heartrate", K::heartRate},
    {"cad", K::cadence},
    {"cadence", K::cadence},
    {"temp", K::temperature},
    {"temperature", K::temperature},
    {"elev", K::elevation},
    {"elevation", K::elevation},
    {"profile", K::elevation},
    {"grade", K::gradient},
    {"gradient", K::gradient},
    {"lean", K::lean},
    {"g", K::gForce},
    {"gforce", K::gForce},
    {"g-force", K::gForce},
    {"trace", K::trace},
    {"plot", K::trace},
    {"graph", K::trace},
    {"tach", K::tachometer},
    {"tacho", K::tachometer},
    {"tachometer", K::tachometer},
    {"rev-counter", K::tachometer},
    {"rpm", K::rpm},
    {"revs", K::rpm},
    {"gear", K::gear},
    {"gears", K::gear},
};

using C = TraceChannel;
const std::pair<std::string_view, TraceChannel> channelCLINames[] = {
    {"speed", C::speed},  {"rpm", C::rpm},         {"revs", C::rpm},
    {"engine", C::rpm},   {"power", C::power},     {"watts", C::power},
    {"hr", C::heartRate}, {"heart", C::heartRate}, {"heartrate", C::heartRate},
    {"cad", C::cadence},  {"cadence", C::cadence}, {"lean", C::lean},
    {"g", C::gForce},     {"gforce", C::gForce},   {"g-force", C::gForce},
};

constexpr std::array<std::string_view, 7> channelTitles = {"Speed",      "Power",   "Heart rate", "Cadence",
                                                           "Lean angle", "G-force", "Engine RPM"};

constexpr std::array<std::string_view, 8> slotTitles = {"Top left",      "Top center",   "Top right",
                                                        "Middle left",   "Middle right", "Bottom left",
                                                        "Bottom center", "Bottom right"};
constexpr std::array<std::string_view, 8> slotCLINames = {
    "top-left", "top", "top-right", "left", "right", "bottom-left", "bottom", "bottom-right"};
// Columns and rows are tabled because the missing centre cell breaks the arithmetic: middleRight
// has index 4, and 4 % 3 would give column 1 instead of 2.
constexpr std::array<int, 8> slotColumns = {0, 1, 2, 0, 2, 0, 1, 2};
constexpr std::array<int, 8> slotRows = {0, 0, 0, 1, 1, 2, 2, 2};

constexpr std::array<std::string_view, 8> slotNames = {"topLeft",      "topCenter",   "topRight",
                                                       "middleLeft",   "middleRight", "bottomLeft",
                                                       "bottomCenter", "bottomRight"};
constexpr std::array<std::string_view, 7> channelNames = {"speed", "power",  "heartRate", "cadence",
                                                          "lean",  "gForce", "rpm"};
constexpr std::array<std::string_view, 4> styleNames = {"route", "standard", "satellite", "hybrid"};

size_t indexOf(auto value) {
    return static_cast<size_t>(value);
}

} // namespace

std::string_view rawValue(WidgetKind kind) {
    return kindNames[static_cast<size_t>(kind)];
}
std::optional<WidgetKind> widgetKind(std::string_view raw) {
    return parseRaw<WidgetKind>(kindNames, raw);
}
// The index is cast unchecked, so callers must keep it below widgetKindCount.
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

std::string_view title(WidgetKind kind) {
    return kindTitles[indexOf(kind)];
}
WidgetGroup group(WidgetKind kind) {
    return kindGroups[indexOf(kind)];
}
std::string_view title(WidgetGroup group) {
    constexpr std::array<std::string_view, 5> titles = {"Speed and route", "Rider (activity file)",
                                                        "Motion (camera sensors)", "Engine (from sound)",
                                                        "Compare"};
    return titles[indexOf(group)];
}
bool needsGPS(WidgetKind kind) {
    return kind == K::speedometer || kind == K::odometer || kind == K::averageSpeed || kind == K::map;
}
std::optional<WidgetKind> widgetKindFromCLIName(std::string_view name) {
    return lookUp(kindCLINames, lowercased(name));
}

// Kinds of one group stand together: ride, then rider, motion and engine. The extern declaration
// in the header is what gives this const array external linkage.
const std::array<WidgetKind, 17> singleWidgetKinds = {
    K::speedometer, K::timer,    K::odometer,   K::averageSpeed, K::map,     K::trace,
    K::elevation,   K::gradient, K::power,      K::heartRate,    K::cadence, K::temperature,
    K::lean,        K::gForce,   K::tachometer, K::rpm,          K::gear};

std::string_view title(WidgetPreset preset) {
    return preset == WidgetPreset::cycling ? "Cycling" : "Motorcycling";
}
// The set sorts by enum value, so the order of these lists does not affect iteration. Only cycling
// has power, heart rate, cadence and gradient; only motorcycling has average speed, lean, G-force,
// tachometer and gear. Temperature, trace and rpm are in neither.
std::set<WidgetKind> presetWidgets(WidgetPreset preset) {
    if (preset == WidgetPreset::cycling)
        return {K::speedometer, K::odometer,  K::timer,   K::map,       K::gap,     K::label,
                K::power,       K::heartRate, K::cadence, K::elevation, K::gradient};
    return {K::speedometer, K::odometer,  K::averageSpeed, K::timer,  K::map,        K::gap,
            K::label,       K::elevation, K::lean,         K::gForce, K::tachometer, K::gear};
}

std::string_view title(WidgetSlot slot) {
    return slotTitles[indexOf(slot)];
}
int column(WidgetSlot slot) {
    return slotColumns[indexOf(slot)];
}
int row(WidgetSlot slot) {
    return slotRows[indexOf(slot)];
}
bool isBottomRow(WidgetSlot slot) {
    return row(slot) == 2;
}
// Searches the tables rather than computing an index, so the centre (1, 1) and anything out of
// range simply match no slot.
std::optional<WidgetSlot> widgetSlotAt(int column, int row) {
    for (WidgetSlot slot : allWidgetSlots)
        if (slotColumns[indexOf(slot)] == column && slotRows[indexOf(slot)] == row) return slot;
    return std::nullopt;
}
// In a 1920 by 1080 frame at the origin, bottomCenter gives x 640, y 720 and a size of 640 by 360.
image::Rect zone(WidgetSlot slot, const image::Rect& frame) {
    return {frame.minX() + column(slot) * frame.width / 3, frame.minY() + row(slot) * frame.height / 3,
            frame.width / 3, frame.height / 3};
}
std::optional<WidgetSlot> widgetSlotAt(const image::Point& point, const image::Rect& frame) {
    // Written as a negated test so that a NaN size is refused as well; the divisions below need a
    // positive size.
    if (!(frame.width > 0 && frame.height > 0)) return std::nullopt;
    const double fx = (point.x - frame.minX()) / frame.width;
    const double fy = (point.y - frame.minY()) / frame.height;
    // Non-finite positions (not a pointer anyone can hold) land in the nearest cell by
    // clamping; a NaN counts as the first cell.
    auto cell = [](double f) {
        const double c = std::floor(3 * f);
        // Comparisons do the clamping, since converting a NaN or a huge double to int is
        // undefined. A fraction of 0.5 gives cell 1, 1.2 gives 2 and -0.3 gives 0.
        return c >= 2 ? 2 : c >= 1 ? 1 : 0;
    };
    if (auto slot = widgetSlotAt(cell(fx), cell(fy))) return slot;
    // Only the centre cell gets here. The larger offset from the middle picks the side: (0.4,
    // 0.55) gives dx -0.1 and dy 0.05, so middleLeft. Equal offsets count as vertical, and the
    // exact middle goes to bottomCenter.
    const double dx = fx - 0.5;
    const double dy = fy - 0.5;
    if (std::abs(dy) < std::abs(dx)) return dx < 0 ? WidgetSlot::middleLeft : WidgetSlot::middleRight;
    return dy < 0 ? WidgetSlot::topCenter : WidgetSlot::bottomCenter;
}
std::string_view cliName(WidgetSlot slot) {
    return slotCLINames[indexOf(slot)];
}
// Brings the spelling to one canonical form before searching: "Bottom_Centre" becomes
// "bottom-centre", then "bottom", which is bottomCenter. Underscores are replaced before the alias
// search because the aliases are spelled with hyphens.
std::optional<WidgetSlot> widgetSlotFromCLIName(std::string_view name) {
    std::string text = lowercased(name);
    std::replace(text.begin(), text.end(), '_', '-');
    static const std::array<std::pair<std::string_view, std::string_view>, 10> aliases = {{
        {"top-center", "top"},
        {"top-centre", "top"},
        {"bottom-center", "bottom"},
        {"bottom-centre", "bottom"},
        {"middle-left", "left"},
        {"middle-right", "right"},
        {"tl", "top-left"},
        {"tr", "top-right"},
        {"bl", "bottom-left"},
        {"br", "bottom-right"},
    }};
    // No canonical name is itself an alias, so going on with the loop after a match cannot rewrite
    // the text again.
    for (const auto& [alias, canonical] : aliases)
        if (text == alias) text = canonical;
    for (WidgetSlot slot : allWidgetSlots)
        if (cliName(slot) == text) return slot;
    return std::nullopt;
}

// Kinds with the same default slot stand together, such as speedometer and gear at the bottom
// left; a change in kindSlots needs a matching move here to keep that grouping.
const std::array<WidgetKind, 17> defaultWidgetOrder = {
    WidgetKind::speedometer, WidgetKind::gear,   WidgetKind::tachometer, WidgetKind::averageSpeed,
    WidgetKind::odometer,    WidgetKind::timer,  WidgetKind::map,        WidgetKind::elevation,
    WidgetKind::trace,       WidgetKind::power,  WidgetKind::heartRate,  WidgetKind::cadence,
    WidgetKind::lean,        WidgetKind::gForce, WidgetKind::rpm,        WidgetKind::gradient,
    WidgetKind::temperature};

JSON WidgetPlace::toJSON() const {
    return {{"kind", rawValue(kind)}, {"slot", rawValue(slot)}};
}

// Reads the exact names toJSON writes; command-line spellings and titles are not accepted.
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

std::string_view title(TraceChannel channel) {
    return channelTitles[indexOf(channel)];
}
bool needsMotion(TraceChannel channel) {
    return channel == C::lean || channel == C::gForce;
}
bool needsEngine(TraceChannel channel) {
    return channel == C::rpm;
}
std::optional<TraceChannel> traceChannelFromCLIName(std::string_view name) {
    return lookUp(channelCLINames, lowercased(name));
}

std::string_view rawValue(MapStyle style) {
    return styleNames[static_cast<size_t>(style)];
}
std::optional<MapStyle> mapStyle(std::string_view raw) {
    return parseRaw<MapStyle>(styleNames, raw);
}

} // namespace vexa
