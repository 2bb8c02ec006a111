#include "Render/OverlayInstruction.h"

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

OverlayInstruction::OverlayInstruction(media::TimeRange timeRange, std::shared_ptr<const RenderPlan> plan)
    : VideoInstruction(timeRange, laneTracks(plan.get())), plan_(std::move(plan)) {}

} // namespace vexa
