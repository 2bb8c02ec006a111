#pragma once

#include "platform/image/ColorChain.h"
#include "platform/image/ColorStages.h"
#include "platform/image/ColorSteps.h"
#include "platform/image/ImageView.h"

#include <array>
#include <cstdint>
#include <functional>

namespace vexa::image {

// The wide blurs of a chain's luma: each is gathered on a grid reduced by its
// factor, in a pass of its own, and blurred there; the steps read it back with
// bilinear sampling (it has no detail the reduction loses). One per run.
class LumaGrids {
  public:
    LumaGrids(ColorSteps& steps, ImageView picture, ColorChainBuffers::Planes& planes)
        : steps_(steps), picture_(picture), w_(picture.width), h_(picture.height), planes_(planes) {}

    // Fills the grid of blur `k` from the luma before the step that reads it.
    void gather(int k);

    // Called with the index of a row of the reduced picture, ring included
    // (0 is the ring above), and its pixels, once they are written.
    using RowMade = std::function<void(int ringRow, const uint8_t* pixels)>;

  private:
    bool runsReduced(int k) const;
    void reducePicture(int k, const RowMade& made);
    void reduceTurned(int factor, const RowMade& made);
    const LumaBlur& coarsened(int k, int factor);

    ColorSteps& steps_;
    ImageView picture_;
    int w_, h_;
    ColorChainBuffers::Planes& planes_;
    int reducedFactor_ = 0;             // of planes_.reduced in this run
    int coarserFactor_ = 0;             // of planes_.coarser, averaged from it
    std::array<LumaBlur, 3> coarsened_; // earlier grids averaged to a later blur's reduction
};

} // namespace vexa::image
