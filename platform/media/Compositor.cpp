#include "platform/media/Compositor.h"

namespace vexa::media {

std::shared_ptr<const image::Image> CompositionRequest::sourceFrame(int32_t trackID) const {
    for (const auto& [id, frame] : sourceFrames)
        if (id == trackID) return frame;
    return nullptr;
}

} // namespace vexa::media
