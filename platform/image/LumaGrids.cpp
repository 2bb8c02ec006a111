#include "platform/image/LumaGrids.h"

#include "platform/image/RowBands.h"
#include "platform/image/VectorClones.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vexa::image {

// The luma before blur `k`, averaged over blocks into its grid, blurred there.
void LumaGrids::gather(int k) {
    LumaBlur& blur = steps_.blurs()[k];
    const int f = blur.factor;
    blur.gridWidth = (w_ + f - 1) / f;
    blur.gridHeight = (h_ + f - 1) / f;
    const size_t cells = static_cast<size_t>(blur.gridWidth) * blur.gridHeight;
    blur.grid = &planes_.grids[k];
    if (blur.grid->size() < cells) blur.grid->resize(cells);
    if (planes_.scratch.size() < cells) planes_.scratch.resize(cells);
    const size_t until = steps_.stepReading(k);
    const bool reduced = f > 1 && std::all_of(steps_.blurs().begin(), steps_.blurs().begin() + k,
                                              [&](const LumaBlur& earlier) { return earlier.factor == f; });
    if (reduced) {
        // The stages run on the picture reduced by block averages: the
        // mask is blurred far beyond the detail that loses.
        const uint8_t* small = reducedPicture(f);
        forEachRowBand(blur.gridHeight, static_cast<int64_t>(blur.gridWidth) * 4, [&](int g0, int g1) {
            RowPixels row(blur.gridWidth);
            for (int gy = g0; gy < g1; ++gy) {
                steps_.decode(small + static_cast<size_t>(gy) * blur.gridWidth * 4, blur.gridWidth, row);
                steps_.advance(gy, row, 0, until, nullptr, blur.gridWidth, gy);
                writeLuma(row, blur.gridWidth);
                std::memcpy(blur.grid->data() + static_cast<size_t>(gy) * blur.gridWidth, row.luma.get(),
                            sizeof(float) * blur.gridWidth);
            }
        });
    } else
        forEachRowBand(blur.gridHeight, static_cast<int64_t>(w_) * f * 4, [&](int g0, int g1) {
            RowPixels row(w_);
            std::vector<float> sums(static_cast<size_t>(blur.gridWidth));
            for (int gy = g0; gy < g1; ++gy) {
                std::fill(sums.begin(), sums.end(), 0.0f);
                const int yEnd = std::min(h_, (gy + 1) * f);
                for (int y = gy * f; y < yEnd; ++y) {
                    steps_.decode(picture_.row(y), w_, row);
                    steps_.advance(y, row, 0, until, nullptr);
                    writeLuma(row, w_);
                    for (int x = 0; x < w_; ++x)
                        sums[x / f] += row.luma[x];
                }
                float* cellRow = blur.grid->data() + static_cast<size_t>(gy) * blur.gridWidth;
                const int rows = yEnd - gy * f;
                for (int gx = 0; gx < blur.gridWidth; ++gx) {
                    const int columns = std::min(w_, (gx + 1) * f) - gx * f;
                    cellRow[gx] = sums[gx] / static_cast<float>(rows * columns);
                }
            }
        });
    gaussianBlur(blur.grid->data(), blur.gridWidth, blur.gridHeight, blur.sigma / f, planes_.scratch.data());
    // The tone mask varies slowly, so its gain is worked out once per cell.
    if (steps_.step(until).kind == StepKind::highlightShadow) steps_.toneGains(blur.grid->data(), cells);
}

namespace {

// Adds one row's bytes into 16-bit sums: a plain loop that vectorises.
VEXA_VECTOR_CLONES void addBytes(const uint8_t* __restrict row, uint16_t* __restrict sums, int count) {
    for (int i = 0; i < count; ++i)
        sums[i] = static_cast<uint16_t>(sums[i] + row[i]);
}

} // namespace

// The picture averaged over factor × factor blocks (the last ones cut
// short by its edges), made once per run.
const uint8_t* LumaGrids::reducedPicture(int factor) {
    const int gw = (w_ + factor - 1) / factor, gh = (h_ + factor - 1) / factor;
    if (reducedFactor_ == factor) return planes_.reduced.data();
    planes_.reduced.resize(static_cast<size_t>(gw) * gh * 4);
    const int rowBytes = w_ * 4;
    forEachRowBand(gh, static_cast<int64_t>(w_) * factor, [&](int g0, int g1) {
        // Down each column of a block's rows first (at most 4 × 255 a byte),
        // then across each block's columns.
        std::vector<uint16_t> columns(static_cast<size_t>(rowBytes));
        for (int gy = g0; gy < g1; ++gy) {
            std::fill(columns.begin(), columns.end(), uint16_t{0});
            const int yEnd = std::min(h_, (gy + 1) * factor);
            for (int y = gy * factor; y < yEnd; ++y)
                addBytes(picture_.row(y), columns.data(), rowBytes);
            uint8_t* out = planes_.reduced.data() + static_cast<size_t>(gy) * gw * 4;
            const uint32_t rows = static_cast<uint32_t>(yEnd - gy * factor);
            for (int gx = 0; gx < gw; ++gx) {
                const int x0 = gx * factor, x1 = std::min(w_, x0 + factor);
                const uint32_t count = rows * static_cast<uint32_t>(x1 - x0);
                for (int c = 0; c < 4; ++c) {
                    uint32_t sum = 0;
                    for (int x = x0; x < x1; ++x)
                        sum += columns[static_cast<size_t>(x) * 4 + c];
                    out[gx * 4 + c] = static_cast<uint8_t>((sum + count / 2) / count);
                }
            }
        }
    });
    reducedFactor_ = factor;
    return planes_.reduced.data();
}

} // namespace vexa::image
