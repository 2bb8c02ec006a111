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
    // Camera lanes that nothing recolours, without a transition or fade at
    // `t`: they, their dividers and widgets can be laid on the decoded planes.
    bool mayKeepPlanes(media::MediaTime t) const override;

  private:
    std::shared_ptr<const RenderPlan> plan_;
};

} // namespace vexa
