/*
 * Turns picture adjustments into the numeric stages of a colour chain and runs that chain over a
 * picture in place. The calculation is kept apart from the pixel work: the first function only
 * fills in numbers, the second measures the picture, asks for the chain and applies it. Blur-like
 * lengths follow the shorter side, so a look holds at different output sizes.
 */
#include "Render/ColorRendering.h"

#include <algorithm>
#include <cmath>

namespace vexa {

image::ColorChain colorChain(const ImageAdjustments& a, image::Size extent) {
    image::ColorChain chain;
    const double w = extent.width, h = extent.height;
    // Written as !(w > 0) so that a NaN size also ends here with the empty chain.
    if (a.isIdentity() || !(w > 0) || !(h > 0)) return chain;
    const double shorter = std::min(w, h);

    if (a.straighten != 0) chain.straighten = {a.straighten, ImageAdjustments::zoom(extent, a.straighten)};
    if (a.exposure != 0 || a.temperature != 0 || a.tint != 0) {
        image::ColorChain::LinearLight linear{.exposure = a.exposure, .neutral = {}, .target = {6500, 0}};
        // Set only when temperature or tint is in use; a temperature of 20 gives 6500 + 700 =
        // 7200.
        if (a.temperature != 0 || a.tint != 0) linear.neutral = {6500 + 35 * a.temperature, 0.6 * a.tint};
        chain.linearLight = linear;
    }
    // Only negative highlights are handled here, -40 giving 0.6; positive ones bend the tone curve
    // below.
    if (a.highlights < 0 || a.shadows != 0)
        chain.highlightShadow = {a.highlights < 0 ? 1 + a.highlights / 100 : 1, a.shadows / 100,
                                 0.01 * shorter};
    if (a.highlights > 0) {
        const double k = a.highlights / 100;
        chain.toneCurve = image::ColorChain::ToneCurve{
            {{0, 0}, {0.25, 0.25}, {0.5, 0.5 + 0.03 * k}, {0.75, 0.75 + 0.1 * k}, {1, 1}}};
    }
    const double d = a.dehaze / 100;
    if (d > 0) {
        // A black-point stretch (o to 0, 1 stays 1), then local contrast.
        const double o = 0.06 * d, t = 1 - o;
        chain.colorMatrix = image::ColorChain::ColorMatrix{{{{1 / t, 0, 0}, {0, 1 / t, 0}, {0, 0, 1 / t}}},
                                                           {-o / t, -o / t, -o / t}};
        chain.unsharpMask = {0.025 * shorter, 0.55 * d};
    }
    // Dehaze counts with its sign here, so a negative value, which skips the block above, still
    // lowers contrast and saturation.
    const double contrast = 1 + (a.contrast / 100) * (a.contrast > 0 ? 0.35 : 0.5) + 0.1 * d;
    const double saturation = std::max(1 + a.saturation / 100 + 0.15 * d, 0.0);
    if (contrast != 1 || saturation != 1) chain.colorControls = {contrast, saturation, 0};
    if (a.vibrance != 0) chain.vibrance = {a.vibrance / 100};
    // The length is 1.5 pixels at a shorter side of 1080 and stays at 1 from 720 down.
    if (a.sharpness > 0)
        chain.sharpenLuminance = {1.2 * a.sharpness / 100, std::max(1.5 * shorter / 1080, 1.0)};
    if (a.vignette > 0)
        chain.vignette = {{w / 2, h / 2}, 0.42 * std::sqrt(w * w + h * h), a.vignette / 100, 0.6};
    return chain;
}

void applyAdjustments(const ImageAdjustments& adjustments, image::MutableImageView picture,
                      image::ColorChainBuffers& buffers) {
    if (adjustments.isIdentity() || picture.isEmpty()) return;
    const auto chain =
        colorChain(adjustments, {static_cast<double>(picture.width), static_cast<double>(picture.height)});
    image::applyColorChain(picture, chain, buffers);
}

} // namespace vexa
