#pragma once

#include "Render/LaneGeometry.h"
#include "platform/image/Geometry.h"
#include "platform/media/AudioMix.h"
#include "platform/media/Composition.h"
#include "platform/media/VideoComposition.h"

#include <memory>
#include <vector>

namespace vexa {

// What a composition builder hands to the preview and the exporter: the
// tracks, how every frame is drawn, the volume curves, and the geometry of
// its lanes. Built once; only the lanes' crop and colour boxes change later.
struct BuiltComposition {
    std::shared_ptr<const media::Composition> composition;
    std::shared_ptr<const media::VideoComposition> videoComposition;
    std::shared_ptr<const media::AudioMix> audioMix; // none: the sound plays unchanged
    double duration = 0;                             // seconds from composition time 0
    image::Size renderSize;                          // output pixels
    double frameRate = 0;                            // frames per second
    std::vector<LaneGeometry> lanes;
};

} // namespace vexa
