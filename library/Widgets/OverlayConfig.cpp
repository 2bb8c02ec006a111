/*
 * Works out where widgets sit, which data they need and how the settings are stored as JSON. The
 * stored layout may be empty or partial; places() completes it, and arrangement, move and, through
 * them, drop build on that full list. Order within the list matters, because it becomes the
 * stacking order inside each slot. Unusual numbers are kept as stored and corrected only when read
 * through accessors such as widgetScale.
 */
#include "Widgets/OverlayConfig.h"

#include "Core/CountCap.h"

#include <algorithm>
#include <cmath>

namespace vexa {

// Stored entries come first and unchanged, so missing kinds only ever follow them.
std::vector<WidgetPlace> OverlayConfig::places() const {
    std::vector<WidgetPlace> result = layout;
    auto appendMissing = [&](WidgetKind kind) {
        const bool placed =
            std::any_of(result.begin(), result.end(), [&](const auto& p) { return p.kind == kind; });
        if (!placed) result.push_back({kind, defaultSlot(kind)});
    };
    for (WidgetKind kind : defaultWidgetOrder)
        appendMissing(kind);
    // Catches kinds that defaultWidgetOrder does not name; for those already placed this adds
    // nothing.
    for (size_t i = 0; i < widgetKindCount; ++i)
        appendMissing(widgetKindAt(i));
    return result;
}

WidgetSlot OverlayConfig::slot(WidgetKind kind) const {
    for (const auto& place : layout)
        if (place.kind == kind) return place.slot;
    return defaultSlot(kind);
}

std::map<WidgetSlot, std::vector<WidgetKind>>
OverlayConfig::arrangement(const std::vector<WidgetKind>& kinds) const {
    const std::set<WidgetKind> wanted(kinds.begin(), kinds.end());
    std::map<WidgetSlot, std::vector<WidgetKind>> result;
    // A slot gets a key only when a wanted kind sits in it, so the result holds no empty lists and
    // two arrangements can be compared directly.
    for (const auto& place : places())
        if (wanted.contains(place.kind)) result[place.slot].push_back(place.kind);
    return result;
}

void OverlayConfig::move(WidgetKind kind, WidgetSlot slot, std::optional<WidgetKind> before) {
    std::vector<WidgetPlace> list = places();
    // Removing the kind first leaves it listed once after the insert. It also means that a
    // `before` equal to `kind` is not found, and the widget goes after the slot's last entry.
    std::erase_if(list, [&](const WidgetPlace& place) { return place.kind == kind; });
    auto at = list.end();
    if (before)
        at = std::find_if(list.begin(), list.end(),
                          [&](const WidgetPlace& p) { return p.kind == *before && p.slot == slot; });
    if (at == list.end()) {
        const auto last =
            std::find_if(list.rbegin(), list.rend(), [&](const WidgetPlace& p) { return p.slot == slot; });
        // base() of a reverse iterator points one past the entry found, so the insert lands right
        // behind the slot's last widget, even when entries of other slots follow it.
        at = last == list.rend() ? list.end() : last.base();
    }
    list.insert(at, {kind, slot});
    layout = std::move(list);
}

bool OverlayConfig::drop(WidgetKind kind, const image::Point& point, const image::Rect& frame,
                         const std::vector<std::pair<WidgetKind, image::Rect>>& shown) {
    const auto slot = widgetSlotAt(point, frame);
    if (!slot) return false;
    std::vector<WidgetKind> kinds;
    std::map<WidgetKind, image::Rect> rects;
    for (const auto& [shownKind, rect] : shown) {
        kinds.push_back(shownKind);
        rects.emplace(shownKind, rect); // the first rectangle of a kind counts
    }
    // Taken before the move, both to find the neighbours and to compare with at the end. It covers
    // the shown kinds only, so a shift among hidden widgets does not count as a change.
    const auto before = arrangement(kinds);
    std::optional<WidgetKind> target;
    if (const auto found = before.find(*slot); found != before.end()) {
        for (WidgetKind candidate : found->second) {
            if (candidate == kind) continue;
            const auto rect = rects.find(candidate);
            if (rect == rects.end()) continue;
            // The target is the first widget in list order that the point comes before. Lists run
            // downwards from the top, but bottom slots stack upwards from the edge, so the test is
            // reversed there. With centres at y 400 and 600 in a middle slot, a drop at 500 goes
            // before the second; below both, no target is set and it goes last.
            const bool above =
                isBottomRow(*slot) ? point.y > rect->second.midY() : point.y < rect->second.midY();
            if (above) {
                target = candidate;
                break;
            }
        }
    }
    move(kind, *slot, target);
    return arrangement(kinds) != before;
}

// A trace counts only while it is shown and its channel needs the data. The vexa:: prefix is
// required, as this member hides the free function of the same name.
bool OverlayConfig::needsMotion() const {
    return contains(WidgetKind::lean) || contains(WidgetKind::gForce) ||
           (contains(WidgetKind::trace) && vexa::needsMotion(traceChannel));
}

bool OverlayConfig::needsEngine() const {
    return contains(WidgetKind::tachometer) || contains(WidgetKind::rpm) || contains(WidgetKind::gear) ||
           (contains(WidgetKind::trace) && vexa::needsEngine(traceChannel));
}

double OverlayConfig::widgetScale() const {
    if (!std::isfinite(scale) || scale <= 0) return 1;
    return std::min(scale, maxScale);
}

OverlayColor OverlayConfig::riderColor(size_t index) const {
    if (riderColors.empty()) return accent;
    return riderColors[std::min(index, riderColors.size() - 1)];
}

std::optional<double> OverlayConfig::usableGaugeMax() const {
    if (gaugeMax && std::isfinite(*gaugeMax) && *gaugeMax > 0) return gaugeMax;
    return std::nullopt;
}

// Compares slots for every kind, hidden ones included, but order only among the shown kinds. A
// layout that lists everything in its default place is therefore not custom, and toJSON leaves it
// out.
bool OverlayConfig::hasCustomLayout() const {
    const OverlayConfig defaults;
    std::vector<WidgetKind> shown;
    for (size_t i = 0; i < widgetKindCount; ++i) {
        const WidgetKind kind = widgetKindAt(i);
        if (slot(kind) != defaults.slot(kind)) return true;
        if (contains(kind)) shown.push_back(kind);
    }
    return arrangement(shown) != defaults.arrangement(shown);
}

JSON OverlayConfig::toJSON() const {
    std::vector<std::string> widgetNames;
    for (WidgetKind kind : widgets)
        widgetNames.emplace_back(rawValue(kind));
    // The set is ordered by enum value; sorting by name keeps the written list independent of the
    // order in which the kinds are declared.
    std::sort(widgetNames.begin(), widgetNames.end());
    JSON json = {{"widgets", widgetNames},
                 {"units", rawValue(units)},
                 {"mapStyle", rawValue(mapStyle)},
                 {"scale", scale},
                 {"averageIncludesStops", averageIncludesStops},
                 {"accent", accent.toJSON()},
                 {"riderColors", writeList(riderColors, writeRecord)}};
    if (gaugeMax) json["gaugeMax"] = *gaugeMax;
    if (logo) json["logo"] = logo->toJSON();
    if (ftp) json["ftp"] = *ftp;
    if (maxHeartRate) json["maxHeartRate"] = *maxHeartRate;
    // Optional settings and those still at their default are left out rather than written as null.
    if (hasCustomLayout()) json["layout"] = writeList(layout, writeRecord);
    if (traceChannel != TraceChannel::speed) json["traceChannel"] = rawValue(traceChannel);
    return json;
}

OverlayConfig OverlayConfig::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    OverlayConfig config;
    object.replace("widgets", config.widgets, [](const JSON& v, const std::string& p) {
        auto kinds = listReader(mostFew, enumReader(widgetKind))(v, p);
        return std::set<WidgetKind>(kinds.begin(), kinds.end());
    });
    object.replace("units", config.units, enumReader(unitSystem));
    object.replace("mapStyle", config.mapStyle, enumReader(vexa::mapStyle));
    object.replace("scale", config.scale, readNumber);
    config.gaugeMax = object.optional("gaugeMax", readNumber);
    object.replace("averageIncludesStops", config.averageIncludesStops, readBool);
    object.replace("accent", config.accent, OverlayColor::fromJSON);
    object.replace("riderColors", config.riderColors, listReader(mostFew, OverlayColor::fromJSON));
    // Fewer than two stored colours are replaced by the default pair as a whole, not topped up.
    if (config.riderColors.size() < 2) config.riderColors = OverlayConfig().riderColors;
    config.logo = object.optional("logo", LogoOverlay::fromJSON);
    config.ftp = object.optional("ftp", readNumber);
    config.maxHeartRate = object.optional("maxHeartRate", readNumber);
    // A layout or trace channel that does not read falls back to the default
    // instead of failing the whole settings.
    try {
        object.replace("layout", config.layout, listReader(mostFew, WidgetPlace::fromJSON));
    } catch (const JSONDecodeError&) {
        // Empty means the default layout. Only decode errors are caught here; other exceptions
        // still reach the caller.
        config.layout.clear();
    }
    // An absent key, a value that is not a string and an unknown name all end as speed.
    if (const JSON* channel = object.find("traceChannel"); channel && channel->is_string())
        config.traceChannel = vexa::traceChannel(channel->get<std::string>()).value_or(TraceChannel::speed);
    return config;
}

} // namespace vexa
