#pragma once

#include "platform/media/Compositor.h"

#include <memory>

namespace vexa {

// Draws every output frame of a composition whose instructions are
// OverlayInstructions: black, then each lane with its live crop, slow zoom,
// scale, colour, before/after split and transition, the dividers, the timed
// overlays, the logo, and the fade over all of it. Crop and colour are read
// from each lane's boxes on every frame, so edits show without a new
// composition.
//
// render() draws on the calling thread. startRequest() queues the request on
// the compositor's own serial thread and returns; cancelAllPendingRequests()
// finishes every request queued before it as cancelled, while later ones
// draw. A request still queued when the compositor is destroyed finishes as
// cancelled.
class OverlayCompositor final : public media::Compositor {
  public:
    OverlayCompositor();
    ~OverlayCompositor() override;
    OverlayCompositor(const OverlayCompositor&) = delete;
    OverlayCompositor& operator=(const OverlayCompositor&) = delete;

    // Throws std::runtime_error("unexpected instruction") for an instruction of another kind.
    std::shared_ptr<const image::Image> render(const media::CompositionRequest& request) override;
    // Lanes that came as planes are scaled on them to their place and converted there.
    bool drawsPlanes() const override { return true; }
    // A frame of one lane with nothing but geometry and widgets stays on the
    // source's planes when the request brought them; every other is drawn in BGRA.
    media::EncoderPicture renderForEncoder(media::CompositionRequest request) override;
    void startRequest(media::CompositionRequest request, const media::CompositionFinish& finish) override;
    void cancelAllPendingRequests() override;

  private:
    class Drawing;
    class Queue;
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<Queue> queue_;
};

} // namespace vexa
