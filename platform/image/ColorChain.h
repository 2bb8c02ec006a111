#pragma once

#include "platform/image/Geometry.h"
#include "platform/image/ImageView.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace vexa::image {

// A fixed chain of picture corrections, run in this order; an absent stage is
// skipped. Colour stages work in float on straight (not premultiplied)
// colour; blurs are box cascades, so their cost does not grow with the radius.
struct ColorChain {
    // Turns the picture clockwise (as seen) by `degrees` about its centre,
    // enlarged by `scale`; edges repeat beyond the picture.
    struct Straighten {
        double degrees = 0;
        double scale = 1;
        bool operator==(const Straighten&) const = default;
    };
    // Exposure and white balance in linear light: sRGB decoded, scaled by
    // 2^exposure, the `neutral` white (temperature in kelvin, tint) adapted to
    // `target`, encoded again.
    struct WhitePoint {
        double temperature = 6500;
        double tint = 0;
    };
    struct LinearLight {
        double exposure = 0;
        std::optional<WhitePoint> neutral;
        WhitePoint target;
    };
    // Local tone from a blurred luminance mask: `highlights` below 1 darkens
    // bright regions, `shadows` above 0 lifts dark ones (below 0 deepens them).
    struct HighlightShadow {
        double highlights = 1;
        double shadows = 0;
        double radius = 1; // pixels
    };
    // A smooth curve through five points (input, output), applied to each channel.
    using ToneCurve = std::array<Point, 5>;
    // Each output channel: the row · (r, g, b) + bias.
    struct ColorMatrix {
        std::array<std::array<double, 3>, 3> rows = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        std::array<double, 3> bias = {0, 0, 0};
    };
    // Local contrast: the difference from a blurred copy, times `intensity`, added.
    struct UnsharpMask {
        double radius = 1;
        double intensity = 0;
    };
    struct ColorControls {
        double contrast = 1;   // about mid grey
        double saturation = 1; // 0: grey
        double brightness = 0; // added
    };
    // Saturation raised most where colours are dull (amount -1...1).
    struct Vibrance {
        double amount = 0;
    };
    struct SharpenLuminance {
        double sharpness = 0;
        double radius = 1;
    };
    // Darkens beyond `radius` from `center` (pixels of the picture), over a
    // soft edge of `falloff` × radius on either side.
    struct Vignette {
        Point center;
        double radius = 1;
        double intensity = 0;
        double falloff = 0.5;
    };

    std::optional<Straighten> straighten;
    std::optional<LinearLight> linearLight;
    std::optional<HighlightShadow> highlightShadow;
    std::optional<ToneCurve> toneCurve;
    std::optional<ColorMatrix> colorMatrix;
    std::optional<UnsharpMask> unsharpMask;
    std::optional<ColorControls> colorControls;
    std::optional<Vibrance> vibrance;
    std::optional<SharpenLuminance> sharpenLuminance;
    std::optional<Vignette> vignette;

    bool changesColor() const;
};

// Working memory of the chain, kept by a caller that runs it on every frame so
// no frame allocates. Not for two threads at once.
class ColorChainBuffers {
  public:
    ColorChainBuffers();
    ~ColorChainBuffers();
    ColorChainBuffers(const ColorChainBuffers&) = delete;
    ColorChainBuffers& operator=(const ColorChainBuffers&) = delete;

    struct Planes;
    Planes& planes() { return *planes_; }

  private:
    std::unique_ptr<Planes> planes_;
};

// Runs the chain on `picture` (BGRA premultiplied) in place, split into row
// bands. Straightening in place first copies the whole picture aside.
void applyColorChain(MutableImageView picture, const ColorChain& chain, ColorChainBuffers& buffers);
// The chain on `source` written into `target`, of the same size
// (std::invalid_argument otherwise): no copy is made. `source` is either
// `target` itself (the chain then runs in place) or apart from it.
void applyColorChain(ImageView source, MutableImageView target, const ColorChain& chain,
                     ColorChainBuffers& buffers);
void applyColorChain(MutableImageView picture, const ColorChain& chain);

// Three separable box blurs of a float plane in place, together close to a
// Gaussian of standard deviation `sigma`, of the plane with its edges repeated
// without end. `scratch` grows to what the blur needs.
void gaussianBlur(float* plane, int width, int height, double sigma, std::vector<float>& scratch);

} // namespace vexa::image
