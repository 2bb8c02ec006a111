#include "Widgets/OverlayConfig.h"

#include <algorithm>

namespace vexa {

std::vector<WidgetPlace> OverlayConfig::places() const {
    std::vector<WidgetPlace> result = layout;
    auto appendMissing = [&](WidgetKind kind) {
        const bool placed =
            std::any_of(result.begin(), result.end(), [&](const auto& p) { return p.kind == kind; });
        if (!placed) result.push_back({kind, defaultSlot(kind)});
    };
    for (WidgetKind kind : defaultWidgetOrder)
        appendMissing(kind);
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
    for (const auto& place : places())
        if (wanted.contains(place.kind)) result[place.slot].push_back(place.kind);
    return result;
}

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
    if (hasCustomLayout()) json["layout"] = writeList(layout, writeRecord);
    if (traceChannel != TraceChannel::speed) json["traceChannel"] = rawValue(traceChannel);
    return json;
}

OverlayConfig OverlayConfig::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    OverlayConfig config;
    object.replace("widgets", config.widgets, [](const JSON& v, const std::string& p) {
        auto kinds = readList(v, p, enumReader(widgetKind));
        return std::set<WidgetKind>(kinds.begin(), kinds.end());
    });
    object.replace("units", config.units, enumReader(unitSystem));
    object.replace("mapStyle", config.mapStyle, enumReader(vexa::mapStyle));
    object.replace("scale", config.scale, readNumber);
    config.gaugeMax = object.optional("gaugeMax", readNumber);
    object.replace("averageIncludesStops", config.averageIncludesStops, readBool);
    object.replace("accent", config.accent, OverlayColor::fromJSON);
    object.replace("riderColors", config.riderColors, listReader(OverlayColor::fromJSON));
    if (config.riderColors.size() < 2) config.riderColors = OverlayConfig().riderColors;
    config.logo = object.optional("logo", LogoOverlay::fromJSON);
    config.ftp = object.optional("ftp", readNumber);
    config.maxHeartRate = object.optional("maxHeartRate", readNumber);
    // A layout or trace channel that does not read falls back to the default
    // instead of failing the whole settings.
    try {
        object.replace("layout", config.layout, listReader(WidgetPlace::fromJSON));
    } catch (const JSONDecodeError&) {
        config.layout.clear();
    }
    if (const JSON* channel = object.find("traceChannel"); channel && channel->is_string())
        config.traceChannel = vexa::traceChannel(channel->get<std::string>()).value_or(TraceChannel::speed);
    return config;
}

} // namespace vexa
