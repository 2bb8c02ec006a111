/*
 * Finds a request's frames by track and gives compositors default ways to draw that all end in
 * render(). For an encoder, planes become BGRA frames first; a started request is drawn on the
 * spot, with a thrown error handed to the callback.
 */
#include "platform/media/Compositor.h"

#include "platform/image/ImageView.h"

namespace vexa::media {

std::shared_ptr<const image::Image> CompositionRequest::sourceFrame(int32_t trackID) const {
    for (const auto& [id, frame] : sourceFrames)
        if (id == trackID) return frame;
    return nullptr;
}

std::shared_ptr<const image::Yuv420Image> CompositionRequest::sourcePlanesOf(int32_t trackID) const {
    for (const auto& [id, planes] : sourcePlanes)
        if (id == trackID) return planes;
    return nullptr;
}

void CompositionRequest::convertPlanesToFrames() {
    for (auto& [id, planes] : sourcePlanes) {
        auto frame = std::make_shared<image::Image>(planes->width(), planes->height());
        image::convertFromYuv420(*planes, image::mutableView(*frame));
        // Converted frames are appended behind those already present, so look them up by ID, not
        // by position.
        sourceFrames.emplace_back(id, std::move(frame));
    }
    sourcePlanes.clear();
}

EncoderPicture Compositor::renderForEncoder(CompositionRequest request) {
    request.convertPlanesToFrames();
    return {render(request), nullptr};
}

void Compositor::startRequest(CompositionRequest request, const CompositionFinish& finish) {
    CompositionResult result;
    try {
        result.frame = render(request);
    } catch (...) {
        result.error = std::current_exception();
    }
    // Called outside the try block, so an exception from `finish` itself cannot lead to a second
    // call.
    finish(std::move(result));
}

} // namespace vexa::media
