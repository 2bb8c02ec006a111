/*
 * Applies colour and crop edits to the objects a built lane holds, then has the player redraw its
 * current frame. The forms that take a composition act on its first lane.
 */
#include "app/Preview/LiveLane.h"

#include "app/Preview/PreviewPlayer.h"

namespace vexa::app {

bool showLaneAdjust(const BuiltComposition* built, PreviewPlayer& player, const ImageAdjustments& adjust,
                    std::optional<double> split) {
    if (!built || built->lanes.empty()) return false;
    const LaneGeometry& lane = built->lanes.front();
    lane.adjust->setValue(adjust);
    lane.adjust->setSplit(split);
    player.redrawCurrentFrame();
    return true;
}

bool showLaneFraming(const BuiltComposition* built, PreviewPlayer& player, FramingSet& framings,
                     const Framing& framing) {
    if (!built || built->lanes.empty()) return false;
    showLaneFraming(built->lanes.front(), player, framings, framing);
    return true;
}

void showLaneFraming(const LaneGeometry& lane, PreviewPlayer& player, FramingSet& framings,
                     const Framing& framing) {
    // The set stores the framing under the lane's width and height. The lane's own value must
    // change before the redraw, or the frame would show the old crop.
    framings.setFraming(lane.rect.width, lane.rect.height, framing);
    lane.framing->setValue(framing);
    player.redrawCurrentFrame();
}

} // namespace vexa::app
