#include "platform/image/ColorStages.h"

#include "platform/image/ColorSteps.h"
#include "platform/image/LumaGrids.h"
#include "platform/image/RowBands.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vexa::image {
namespace {

// Nothing is kept at full size between stages: every pass decodes the 8-bit
// rows again and runs the stages up to the point it needs, so the work stays
// in cache. A blur of the luma splits the chain: a wide one is gathered on a
// grid of reduced size in a pass of its own (LumaGrids); a narrow one at the
// end of the chain is blurred within each band of rows, over a margin of rows
// the neighbouring bands decode too.

// The luma of row y before the last blur, blurred along the row, into `out`.
// `taps` has room for a pointer a tap of the kernel.
void lumaAcross(const ColorSteps& steps, ImageView picture, int y, RowPixels& row, size_t until,
                const std::vector<float>& kernel, std::vector<const float*>& taps, float* out) {
    const int width = picture.width;
    steps.decodeRow(picture, y, row);
    steps.advance(y, row, 0, until, nullptr);
    // The luma with its edge values repeated `margin` times on either side,
    // its own values from a cache line on, so the blur along it loads whole lines.
    const int margin = static_cast<int>(kernel.size() / 2);
    float* padded = row.scratch.get() + (16 - margin % 16) % 16;
    writeLuma(row, width, padded + margin);
    std::fill(padded, padded + margin, padded[margin]);
    std::fill(padded + margin + width, padded + 2 * margin + width, padded[margin + width - 1]);
    for (size_t k = 0; k < kernel.size(); ++k)
        taps[k] = padded + k;
    weightedSum(taps.data(), kernel.data(), static_cast<int>(kernel.size()), out, width);
}

// The whole chain in bands of rows, the last (narrow) blur within each
// band. A band needs the luma of `margin` rows on either side; those near
// a band boundary are made first, before any band writes its pixels.
void finishWithLocalBlur(const ColorSteps& steps, ImageView picture, MutableImageView target,
                         ColorChainBuffers::Planes& planes) {
    const int width = picture.width, height = picture.height;
    const auto kernel = cascadeKernel(boxRadii(steps.blurs().back().sigma));
    const int margin = static_cast<int>(kernel.size() / 2);
    const size_t until = steps.stepReading(static_cast<int>(steps.blurs().size()) - 1);
    // One band a thread: every boundary costs 2 × margin rows made twice.
    const int bandRows = std::max(32, (height + rowBandConcurrency() - 1) / rowBandConcurrency());
    const int bands = (height + bandRows - 1) / bandRows;
    const size_t rowFloats = static_cast<size_t>(width);
    // Boundary b (1...bands−1) keeps rows [b·bandRows − margin, b·bandRows + margin).
    const size_t perBoundary = rowFloats * 2 * margin;
    planes.edges.resize(perBoundary * std::max(bands - 1, 0));
    const auto edgeRow = [&](int boundary, int y) {
        return planes.edges.data() + perBoundary * (boundary - 1) +
               rowFloats * (y - (boundary * bandRows - margin));
    };
    forEachRowBand(bands - 1, static_cast<int64_t>(width) * 2 * margin, [&](int b0, int b1) {
        RowPixels row(width, margin);
        std::vector<const float*> taps(kernel.size());
        for (int boundary = b0 + 1; boundary < b1 + 1; ++boundary)
            for (int y = std::max(0, boundary * bandRows - margin);
                 y < std::min(height, boundary * bandRows + margin); ++y)
                lumaAcross(steps, picture, y, row, until, kernel, taps, edgeRow(boundary, y));
    });
    forEachRowBand(bands, static_cast<int64_t>(width) * bandRows * 2, [&](int band0, int band1) {
        // A ring of the rows in reach of the vertical blur, each made up to
        // `margin` + 1 rows before it is finished and kept whole (its colour
        // and its luma for the detail step) till then, so the ring stays in
        // cache; they work in the first one's scratch rows.
        const int keptSlots = margin + 2;
        std::vector<RowPixels> kept;
        kept.reserve(keptSlots);
        kept.emplace_back(width, margin);
        for (int slot = 1; slot < keptSlots; ++slot)
            kept.emplace_back(width, kept.front());
        std::vector<const float*> taps(kernel.size() + 1); // one more for a pair of rows
        for (int band = band0; band < band1; ++band) {
            const int y0 = band * bandRows, y1 = std::min(height, y0 + bandRows);
            const int first = std::max(0, y0 - margin), last = std::min(height, y1 + margin);
            // The rows' luma blurred across is kept till the last pair of rows
            // that reads it, in a ring of its own kept by the thread for later
            // bands and frames. Its rows start on cache lines, so the blurs'
            // sixteen-wide loads and stores split none.
            const int lumaSlots = 2 * margin + 2;
            const size_t lumaStride = (rowFloats + 15) / 16 * 16;
            const size_t lumaFloats = lumaSlots * lumaStride;
            thread_local RowPixels::Floats luma(nullptr, RowPixels::FreeAligned{});
            thread_local size_t lumaHeld = 0;
            if (lumaHeld < lumaFloats) {
                luma = RowPixels::floats(static_cast<int>(lumaFloats));
                lumaHeld = lumaFloats;
            }
            const auto lumaRow = [&](int y) {
                return luma.get() +
                       static_cast<size_t>(std::clamp(y, 0, height - 1) % lumaSlots) * lumaStride;
            };
            const auto keptRow = [&](int y) -> RowPixels& {
                return kept[static_cast<size_t>(y % keptSlots)];
            };
            const auto makeRow = [&](int y) {
                if (y < y0 || y >= y1) {
                    std::memcpy(lumaRow(y), edgeRow(y < y0 ? band : band + 1, y), sizeof(float) * width);
                    return;
                }
                lumaAcross(steps, picture, y, keptRow(y), until, kernel, taps, lumaRow(y));
            };
            int made = first;
            // Two rows at a time down the columns, into their masks: they
            // share all but one row of luma, each loaded once for both.
            for (int y = y0; y < y1; y += 2) {
                const int rows = std::min(2, y1 - y);
                for (; made < std::min(last, y + rows + margin); ++made)
                    makeRow(made);
                for (size_t k = 0; k < taps.size(); ++k)
                    taps[k] = lumaRow(y + static_cast<int>(k) - margin);
                const int size = static_cast<int>(kernel.size());
                if (rows == 2)
                    weightedSums(taps.data(), kernel.data(), size, keptRow(y).mask.get(),
                                 keptRow(y + 1).mask.get(), width);
                else
                    weightedSum(taps.data(), kernel.data(), size, keptRow(y).mask.get(), width);
                for (int r = y; r < y + rows; ++r) {
                    float* blurred = keptRow(r).mask.get();
                    if (steps.step(until).kind == StepKind::highlightShadow) steps.toneGains(blurred, width);
                    steps.finish(r, keptRow(r), until, blurred, target.row(r));
                }
            }
        }
    });
}

} // namespace

void runColorStages(ImageView picture, MutableImageView target, const ColorChain& chain,
                    ColorChainBuffers::Planes& planes) {
    if (picture.isEmpty() || !chain.changesColor()) return;
    ColorSteps steps(chain, picture.width, picture.height);
    steps.keepVignetteQuarter(planes.vignette, planes.vignetteLook);
    // The last blur, when narrow, is blurred band by band.
    std::vector<LumaBlur>& blurs = steps.blurs();
    if (!blurs.empty() && blurs.back().factor == 1) blurs.back().local = true;
    LumaGrids grids(steps, picture, planes);
    for (size_t k = 0; k < blurs.size(); ++k)
        if (!blurs[k].local) grids.gather(static_cast<int>(k));
    if (!blurs.empty() && blurs.back().local) {
        finishWithLocalBlur(steps, picture, target, planes);
        return;
    }
    const int width = picture.width;
    forEachRowBand(picture.height, static_cast<int64_t>(width) * 8, [&](int y0, int y1) {
        RowPixels row(width);
        for (int y = y0; y < y1; ++y) {
            steps.decodeRow(picture, y, row);
            steps.finish(y, row, 0, nullptr, target.row(y));
        }
    });
}

} // namespace vexa::image
