#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace vexa::image {

// Rows of straight colour in float, as the colour stages work on them, and
// the luma blurs they read.

// One row of straight colour in float, with the picture's alpha; `scratch`
// has room for `margin` more on either side, `grids` for a row of each of
// the chain's (at most three) blurs read back from its grid.
struct RowPixels {
    RowPixels(int width, int margin = 0)
        : r(floats(width)), g(floats(width)), b(floats(width)), a(floats(width)), luma(floats(width)),
          mask(floats(width)), scratch(floats(width + 2 * margin)), grids(floats(3 * width)) {}
    static std::unique_ptr<float[]> floats(int count) {
        return std::make_unique_for_overwrite<float[]>(static_cast<size_t>(count));
    }
    std::unique_ptr<float[]> r, g, b, a, luma, mask, scratch, grids;
};

// The row's luma from its colour, into `out`.
void writeLuma(const RowPixels& row, int width, float* out);

// Σ weights[k] × inputs[k][x] over k below `taps` (odd), for each x below
// `width`, into `out`, for weights the same read from either end: the
// centre's term first, then each pair of taps from the centre out, added
// before it is weighed.
void weightedSum(const float* const* inputs, const float* weights, int taps, float* out, int width);

// Factor by which a blur of `sigma` may be reduced.
int reduction(double sigma);

// The cascade of box blurs of `radii` as one kernel of 2 × (their sum) + 1
// taps, the same read from either end.
std::vector<float> cascadeKernel(const std::array<int, 3>& radii);

// A blur of the luma at one point of the chain. A reduced one is kept on a
// grid of cells with a ring of cells around it that stand for the picture's
// edge lines repeated beyond it, so the blur sees the edges as the picture has
// them, not as the averaged cells next to them.
struct LumaBlur {
    double sigma = 1;
    int factor = 1;                     // averaged over factor × factor blocks first
    bool local = false;                 // blurred band by band
    int gridWidth = 0, gridHeight = 0;  // inside the ring
    std::vector<float>* grid = nullptr; // (gridWidth + 2) × (gridHeight + 2), ring included

    int stride() const { return gridWidth + 2; }
    // Cell row `row` (−1 and gridHeight are the ring), from its ring cell.
    float* ringRow(int row) const { return grid->data() + static_cast<size_t>(row + 1) * stride(); }
    // The cells of row `row` inside the ring.
    const float* cells(int row) const { return ringRow(row) + 1; }
};

// widen<2>'s pixels between cells, eight cells at a time from `cell` (its
// pixels from x), while cells and width allow; returns the cells done.
int widenTwiceAvx2(const float* cells, int cell, int count, float* out, int x, int width);

// A grid row read back at `factor` times its width with linear
// interpolation: pixel x lies at grid position (x + ½) / factor − ½, clamped
// to the grid. Each pixel between two cells takes a fixed share of the next.
template <int factor> void widen(const float* cells, int count, float* out, int width) {
    int x = 0;
    for (; x < std::min(factor / 2, width); ++x)
        out[x] = cells[0];
    int cell = 0;
    if constexpr (factor == 2) {
        cell = widenTwiceAvx2(cells, cell, count, out, x, width);
        x += cell * factor;
    }
    for (; cell + 1 < count && x + factor <= width; ++cell, x += factor) {
        const float from = cells[cell], step = cells[cell + 1] - from;
        for (int k = 0; k < factor; ++k)
            out[x + k] = from + step * ((k + 0.5f) / factor);
    }
    // The last part of a cell cut short by the width, then the right edge.
    const int last = std::min((x - factor / 2) / factor, count - 1);
    for (int k = 0; x < width && last + 1 < count && k < factor; ++k, ++x)
        out[x] = cells[last] + (cells[last + 1] - cells[last]) * ((k + 0.5f) / factor);
    for (; x < width; ++x)
        out[x] = cells[count - 1];
}

} // namespace vexa::image
