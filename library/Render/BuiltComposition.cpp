/*
 * Answers questions about a finished composition and looks after what can still change while it is
 * shown: the overlay and the map pictures. Both settleMaps and whenMapArrives walk the list that
 * addMapFetches fills, so the fetches of a renderer added later are not covered by an earlier
 * call.
 */
#include "Render/BuiltComposition.h"

#include "Core/CompositionTime.h"

#include <algorithm>

namespace vexa {

PlacedWidgets::PlacedWidgets(std::optional<ClosedRange> timeRange_, const OverlayRenderer& renderer)
    : timeRange(timeRange_) {
    for (const LaneOverlay& lane : renderer.lanes())
        for (const auto& [kind, rect] : lane.items)
            items.push_back({kind, rect});
}

std::vector<PlacedWidget> BuiltComposition::widgetsAt(double time) const {
    // The first match wins, so where 0...5 and 5...10 meet, time 5 gets the widgets of the earlier
    // entry.
    for (const PlacedWidgets& entry : widgets)
        if (!entry.timeRange || (time >= entry.timeRange->lower && time <= entry.timeRange->upper))
            return entry.items;
    return {};
}

void BuiltComposition::takeOverlay() const {
    if (overlaySlot && restyledOverlay) overlaySlot->set(restyledOverlay);
}

bool BuiltComposition::drawsTheSameTracksAs(const BuiltComposition& shown) const {
    // Compares the shared objects themselves, not their contents; an equal but separately built
    // track set counts as different.
    return composition == shown.composition && videoComposition == shown.videoComposition &&
           audioMix == shown.audioMix;
}

media::TimeRange BuiltComposition::timeRange() const {
    return {media::MediaTime::zero(), compositionTime(duration)};
}

void BuiltComposition::addMapFetches(const OverlayRenderer& renderer) {
    // Lanes can share a map, so a fetch is listed once; otherwise its arrival would be reported
    // twice.
    const auto add = [this](const std::shared_ptr<const MapWidget>& map) {
        if (map && map->fetch() &&
            std::find(mapFetches.begin(), mapFetches.end(), map->fetch()) == mapFetches.end())
            mapFetches.push_back(map->fetch());
    };
    for (const LaneOverlay& lane : renderer.lanes())
        add(lane.map);
    add(renderer.sharedMap());
}

void BuiltComposition::settleMaps(std::chrono::milliseconds wait, std::stop_token stop) const {
    // One deadline for all fetches: with 10 s in total, a first fetch that takes 7 s leaves 3 s
    // for the next.
    const auto until = std::chrono::steady_clock::now() + wait;
    for (const auto& fetch : mapFetches) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // Past the deadline the remaining fetches are still settled, with a wait of zero rather
        // than a negative one.
        fetch->settle(std::max(left, std::chrono::milliseconds(0)), stop);
    }
}

void BuiltComposition::whenMapArrives(const std::function<void()>& arrived) const {
    for (const auto& fetch : mapFetches)
        fetch->whenArrived(arrived);
}

media::PlayerItem BuiltComposition::makePlayerItem() const {
    return {composition, videoComposition, audioMix, timeRange().endExclusive()};
}

} // namespace vexa
