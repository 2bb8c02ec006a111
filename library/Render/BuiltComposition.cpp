#include "Render/BuiltComposition.h"

namespace vexa {

PlacedWidgets::PlacedWidgets(std::optional<ClosedRange> timeRange_, const OverlayRenderer& renderer)
    : timeRange(timeRange_) {
    for (const LaneOverlay& lane : renderer.lanes())
        for (const auto& [kind, rect] : lane.items)
            items.push_back({kind, rect});
}

std::vector<PlacedWidget> BuiltComposition::widgetsAt(double time) const {
    for (const PlacedWidgets& entry : widgets)
        if (!entry.timeRange || (time >= entry.timeRange->lower && time <= entry.timeRange->upper))
            return entry.items;
    return {};
}

media::TimeRange BuiltComposition::timeRange() const {
    const auto length = media::MediaTime::fromSeconds(duration, 90000).value_or(media::MediaTime::zero());
    return {media::MediaTime::zero(), length};
}

media::PlayerItem BuiltComposition::makePlayerItem() const {
    return {composition, videoComposition, audioMix, timeRange().endExclusive()};
}

} // namespace vexa
