#pragma once

#include "platform/image/Image.h"
#include "platform/image/Yuv420Image.h"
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
    // Tracks whose frames came as the decoder's planes instead (an export
    // asked for them where the instruction allows): not in `sourceFrames`.
    std::vector<std::pair<int32_t, std::shared_ptr<const image::Yuv420Image>>> sourcePlanes = {};
    // A frame shown once on screen (the player's), not kept: pictures are
    // reduced with quick filters instead of Lanczos.
    bool preview = false;

    // The frame of `trackID`, or none.
    std::shared_ptr<const image::Image> sourceFrame(int32_t trackID) const;
    // The planes of `trackID`, or none.
    std::shared_ptr<const image::Yuv420Image> sourcePlanesOf(int32_t trackID) const;
    // Every track's planes converted to a BGRA frame in `sourceFrames`.
    void convertPlanesToFrames();
};

// A frame drawn for an encoder: BT.709 4:2:0 planes where the compositor kept
// the sources' planes, else a BGRA picture.
struct EncoderPicture {
    std::shared_ptr<const image::Image> picture;
    std::shared_ptr<const image::Yuv420Image> planes;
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
    // Whether render() draws from source planes as well as frames; a player then
    // fetches the decoder's planes and spares the full-size conversion to BGRA.
    virtual bool drawsPlanes() const { return false; }

    // Draws a request that may carry source planes, for an export. This one
    // converts the planes to frames and renders; a compositor that can draw
    // on planes keeps them.
    virtual EncoderPicture renderForEncoder(CompositionRequest request);

    // Draws the frame and calls `finish` exactly once, on any thread. This
    // one draws at once on the calling thread; compositors with a queue of
    // their own return at once and finish later.
    virtual void startRequest(CompositionRequest request, const CompositionFinish& finish);
    // Requests started before this call and not yet drawn finish as cancelled.
    virtual void cancelAllPendingRequests() {}
};

} // namespace vexa::media
