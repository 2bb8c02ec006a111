#pragma once

#include "platform/image/ColorChain.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vexa::image {

// The colour chain's working memory.
struct ColorChainBuffers::Planes {
    std::vector<uint8_t> turned;             // the picture before it is straightened
    std::array<std::vector<float>, 3> grids; // reduced luma, one per blur
    std::vector<float> scratch;              // blurring a grid
    std::vector<float> edges;                // luma rows near band boundaries
    std::vector<uint8_t> reduced;            // the picture averaged over blocks
    std::vector<uint8_t> unturned;           // the same before it is turned
    std::vector<uint8_t> coarser;            // the reduced picture averaged over larger blocks
    std::array<std::vector<float>, 3> wider; // grids averaged to a later blur's wider cells
    std::vector<float> vignette;             // a centred vignette's factors over a quarter of the picture
    std::array<float, 7> vignetteLook{};     // the size and vignette they were made for
};

// Radii of three boxes whose cascade comes closest to a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma);
// Radii of three boxes for the same blur on a grid reduced by `factor` and
// read back bilinearly: block averages and read-back spread it by factor² / 4
// pixels², so the boxes make up the rest of boxRadii(sigma)'s variance, as
// closely as three boxes near alike can.
std::array<int, 3> reducedBoxRadii(double sigma, int factor);
// Three separable box blurs of `radii` (see gaussianBlur).
void blurBoxes(float* plane, int width, int height, const std::array<int, 3>& radii,
               std::vector<float>& scratch);

// Every stage of `chain` on `source` (BGRA premultiplied) into `target` of
// the same size, or in place when they are one and the chain does not
// straighten; spread over row bands.
void runColorStages(ImageView source, MutableImageView target, const ColorChain& chain,
                    ColorChainBuffers::Planes& planes);

} // namespace vexa::image
