/*
 * Gives the base instruction the track of each lane in a plan, and decides frame by frame whether
 * the lanes can stay on their decoded planes. Adjust values are read anew on each call, so the
 * answer can change while the plan does not.
 */
#include "Render/OverlayInstruction.h"

#include "Render/ColorRendering.h"

#include <algorithm>
#include <stdexcept>

namespace vexa {
namespace {
std::vector<int32_t> laneTracks(const RenderPlan* plan) {
    if (!plan) throw std::invalid_argument("an overlay instruction needs a plan");
    std::vector<int32_t> tracks;
    for (const auto& lane : plan->lanes)
        tracks.push_back(lane.trackID);
    return tracks;
}
} // namespace

// The base is initialised before plan_, so the lanes are read, and a null plan throws, before the
// pointer is moved.
OverlayInstruction::OverlayInstruction(media::TimeRange timeRange, std::shared_ptr<const RenderPlan> plan)
    : VideoInstruction(timeRange, laneTracks(plan.get())), plan_(std::move(plan)) {}

bool OverlayInstruction::mayKeepPlanes(media::MediaTime t) const {
    const RenderPlan& plan = *plan_;
    if (plan.lanes.empty()) return false;
    // A level of 0.9995 counts as unfaded; 0.99 does not.
    if (plan.fade && plan.fade->level(t.seconds()) < 0.999) return false;
    return std::all_of(plan.lanes.begin(), plan.lanes.end(), [&](const RenderPlan::Lane& lane) {
        if (lane.still || lane.transition || lane.orientation > 1) return false;
        if (!lane.adjust) return true;
        const auto chain = colorChain(lane.adjust->value(), plan.renderSize);
        // Straightening alone keeps the planes, but not together with a split.
        return !chain.changesColor() && !(chain.straighten && lane.adjust->split());
    });
}

} // namespace vexa
