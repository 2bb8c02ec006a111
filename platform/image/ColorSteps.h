#pragma once

#include "platform/image/ColorChain.h"
#include "platform/image/ColorCurves.h"
#include "platform/image/ColorRows.h"
#include "platform/image/ImageView.h"
#include "platform/image/TurnedMapping.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vexa::image {

// A channel's exposure and white balance on straight colour 0...1: the line
// `slope` · v + `offset` from `straightFrom` up, the channel's byte table
// read with linear interpolation below; bytes from `fromByte` up are on the
// line, as byte · `perByte` + `offset`.
struct LinearLightLine {
    float straightFrom = 2, slope = 1, offset = 0, perByte = 1.0f / 255;
    int fromByte = 0;
};

// A byte's share of full scale: a multiply, as dividing by 255 is slow.
constexpr float perByte = 1.0f / 255;

enum class StepKind {
    highlightShadow,
    toneCurve,
    colorMatrix,
    unsharp,
    controls,
    vibrance,
    sharpen,
    vignette
};
struct Step {
    StepKind kind;
    int blur = -1; // the luma blur the step reads
};

// The colour stages of one chain (all but straightening) as steps on rows of
// straight colour: decoding 8-bit rows into float (the linear-light stage
// folded in), each step in order, encoding back. Blurs of the luma that
// steps read are listed in blurs(); the caller fills their grids or blurs
// them band by band.
class ColorSteps {
  public:
    // Steps for pictures of `width` × `height` pixels; a chain that
    // straightens reads its rows turned.
    ColorSteps(const ColorChain& chain, int width, int height);

    size_t count() const { return steps_.size(); }
    const Step& step(size_t i) const { return steps_[i]; }
    std::vector<LumaBlur>& blurs() { return blurs_; }
    const std::vector<LumaBlur>& blurs() const { return blurs_; }
    // The first step that reads blur `blur`.
    size_t stepReading(int blur) const;

    // `width` BGRA pixels at `p` into the row.
    void decode(const uint8_t* p, int width, RowPixels& row) const;
    // Row y of `picture` into the row, turned first when the chain
    // straightens: sampled straight into float, so nothing is rounded twice.
    void decodeRow(ImageView picture, int y, RowPixels& row) const;
    const std::optional<TurnedMapping>& turn() const { return turn_; }
    const std::optional<ColorChain::Straighten>& straighten() const { return straighten_; }
    // The row from pixel `from` on into BGRA at `p`, premultiplied by the
    // picture's own alpha, rounded.
    void encode(const RowPixels& row, uint8_t* p, int from = 0) const;
    // A row of the reduced picture, its ring cells included: its width, its
    // row of cells and the grid each earlier blur is read from, reduced alike.
    struct ReducedRow {
        int width = 0, cellRow = 0;
        std::array<const LumaBlur*, 3> grids{};
    };
    // Runs steps [from, to) on row y, or on a row of the reduced picture,
    // from pixel `firstPixel` on. `localBlurred` is the band's blurred luma
    // of this row, made from the luma the row holds.
    void advance(int y, RowPixels& row, size_t from, size_t to, const float* localBlurred,
                 const ReducedRow* reduced = nullptr, int firstPixel = 0) const;
    // Runs the steps from `from` on on row y and encodes it at `p`.
    void finish(int y, RowPixels& row, size_t from, const float* localBlurred, uint8_t* p) const;
    // Each of `count` blurred luma values into the highlight and shadow gain
    // there: up to 1.5 stops where the surroundings are darkest or brightest.
    void toneGains(float* masks, size_t count) const;
    // A vignette centred on the picture is the same mirrored across either
    // middle line: its factors over the top left quarter are kept in
    // `factors`, made again only when `look` (what they were made for)
    // differs, and the rows read them instead of working each pixel's out.
    void keepVignetteQuarter(std::vector<float>& factors, std::array<float, 7>& look);

  private:
    int addBlur(double sigma, double weight);
    void prepareDecoding(const ColorChain& chain);
    float inLinearLight(float v, int channel) const;
    const float* readGrid(const LumaBlur& blur, int y, RowPixels& row, float* out) const;

    void decodeTurned(ImageView picture, int y, RowPixels& row) const;

    // A row's offset from the vignette's centre and its spans: pixels from
    // `insideFrom` to `insideTo` keep their colour, those left of
    // `beyondLeft` and from `beyondRight` on take the floor.
    struct VignetteRow {
        float dy = 0;
        int insideFrom = 0, insideTo = 0, beyondLeft = 0, beyondRight = 0;
    };
    VignetteRow vignetteRow(int y) const;
    // Whether the steps from `from` on are the detail steps on the band's
    // blur and a kept vignette, which finishAvx512 runs as it encodes; it
    // returns where fewer than sixteen pixels are left.
    bool finishesInRegisters(size_t from) const;
    int finishAvx512(int y, RowPixels& row, size_t from, const float* localBlurred, uint8_t* p) const;
    bool gainInCurve(size_t i, size_t to) const;

    // The colour matrix, the unsharp mask and the colour controls are linear:
    // two or more of them in a row (or one after the highlight and shadow
    // gain) run as one matrix, `m` · (r, g, b, 1) plus `perMask` times the
    // unsharp mask's blurred luma, when a range of steps holds all of steps
    // `first` to `last`; vibrance right after runs in the same loop.
    struct LinearRun {
        size_t first = 0, last = 0;
        std::array<float, 12> m{};
        std::array<float, 3> perMask{};
        int maskStep = -1; // the unsharp mask's step, when the run holds it
        int gainStep = -1; // the highlight and shadow step, its gain applied first
    };
    void composeLinearSteps(const ColorChain& chain);
    void linearRun(const float* gains, const float* mask, bool vibrant, float* red, float* green, float* blue,
                   int x0, int x1) const;
    void vignette(const VignetteRow& row, float* red, float* green, float* blue, int x0, int x1) const;
    void mirroredVignette(int y, float* red, float* green, float* blue, int x0, int x1) const;

    int w_, h_;
    std::optional<ColorChain::Straighten> straighten_;
    std::optional<TurnedMapping> turn_;
    static constexpr size_t maxSteps = 8; // one of each kind
    std::vector<Step> steps_;
    std::vector<LumaBlur> blurs_;

    bool linear_ = false;
    std::array<float, 3> gain_ = {1, 1, 1};
    std::array<std::array<float, 256>, 3> decode_{};
    std::array<LinearLightLine, 3> linearLines_{};
    float recover_ = 0, lift_ = 0;
    std::unique_ptr<Table> toneTable_;
    std::optional<EighthsCurve> toneEighths_; // read instead of the table where it can be
    std::array<float, 12> matrix_{};
    float unsharpAmount_ = 0, sharpenAmount_ = 0;
    float contrast_ = 1, saturation_ = 1, brightness_ = 0;
    float vibrance_ = 0;
    float vignetteInner_ = 0, vignettePerSpan_ = 1, vignetteIntensity_ = 0;
    std::array<float, 2> vignetteCentre_{};
    const float* vignetteQuarter_ = nullptr; // (w_ + 1) / 2 factors a row, (h_ + 1) / 2 rows
    // For each kept row, the first column from which its factors are all 1,
    // as the vignette leaves pixels inside its inner radius alone.
    std::vector<int> vignetteOnes_;
    std::optional<LinearRun> linearRun_;
};

} // namespace vexa::image
