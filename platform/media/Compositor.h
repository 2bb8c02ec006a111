#pragma once

#include "platform/image/Image.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoComposition.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vexa::media {

// Everything a compositor needs for one output frame.
struct CompositionRequest {
    MediaTime compositionTime;
    std::shared_ptr<const VideoInstruction> instruction;
    RenderSize renderSize;
    // The decoded frame of each required track at this time, in the instruction's order;
    // a track without media here (a gap, a failed decode) has none.
    std::vector<std::pair<int32_t, std::shared_ptr<const image::Image>>> sourceFrames;

    // The frame of `trackID`, or none.
    std::shared_ptr<const image::Image> sourceFrame(int32_t trackID) const;
};

// How a request started with Compositor::startRequest ended: a frame, a
// failure, or neither when it was cancelled.
struct CompositionResult {
    std::shared_ptr<const image::Image> frame;
    std::exception_ptr error;

    bool isCancelled() const { return !frame && !error; }
};
using CompositionFinish = std::function<void(CompositionResult)>;

// Turns a request into one frame of the render size (BGRA premultiplied). An instance
// is driven from one thread at a time (its owner's render thread), so it may keep
// per-instance state without locks; anything it shares across instances must be guarded.
// Failures are exceptions: a player fails its item with the message, an export fails.
class Compositor {
  public:
    virtual ~Compositor() = default;
    virtual std::shared_ptr<const image::Image> render(const CompositionRequest& request) = 0;

    // Draws the frame and calls `finish` exactly once, on any thread. This
    // one draws at once on the calling thread; compositors with a queue of
    // their own return at once and finish later.
    virtual void startRequest(CompositionRequest request, const CompositionFinish& finish);
    // Requests started before this call and not yet drawn finish as cancelled.
    virtual void cancelAllPendingRequests() {}
};

} // namespace vexa::media
