#include "platform/media/Compositor.h"

namespace vexa::media {

std::shared_ptr<const image::Image> CompositionRequest::sourceFrame(int32_t trackID) const {
    for (const auto& [id, frame] : sourceFrames)
        if (id == trackID) return frame;
    return nullptr;
}

void Compositor::startRequest(CompositionRequest request, const CompositionFinish& finish) {
    CompositionResult result;
    try {
        result.frame = render(request);
    } catch (...) {
        result.error = std::current_exception();
    }
    finish(std::move(result));
}

} // namespace vexa::media
