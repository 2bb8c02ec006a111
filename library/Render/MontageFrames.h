#pragma once

#include "Render/MontageClipTiming.h"
#include "Render/MontageSegment.h"
#include "platform/media/MediaTime.h"

#include <optional>
#include <vector>

namespace vexa {

// A montage as its movie holds it. The movie's frame duration is the first
// kept ride's (30 fps without one) under the frame-rate cap, and every kept
// clip ends on one of its frames (MontageTiming::onFrames); every time told
// of the movie is one of these, on its nearest frame.
struct FramedMontage {
    MontageClipTiming timing;
    media::MediaTime frame;

    // Per timeline clip its segment, none where its ride or photo is gone.
    FramedMontage(const std::vector<std::optional<MontageSegment>>& clips, std::optional<double> maxFPS);
};

} // namespace vexa
