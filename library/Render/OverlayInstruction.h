#pragma once

#include "Render/RenderPlan.h"
#include "platform/media/VideoComposition.h"

#include <memory>

namespace vexa {

// The instruction of one stretch of composition time, carrying its plan. It
// needs every lane's track, in lane order (stills and duplicates included).
class OverlayInstruction final : public media::VideoInstruction {
  public:
    OverlayInstruction(media::TimeRange timeRange, std::shared_ptr<const RenderPlan> plan);

    const std::shared_ptr<const RenderPlan>& plan() const { return plan_; }

  private:
    std::shared_ptr<const RenderPlan> plan_;
};

} // namespace vexa
