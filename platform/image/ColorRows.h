#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace vexa::image {

// Rows of straight colour in float, as the colour stages work on them, and
// the luma blurs they read.

// One row of straight colour in float, with the picture's alpha; `scratch`
// has room for `margin` more on either side, starting the row on a cache
// line, and for a reduced grid's row with its ring, `grids` for a row of
// each of the chain's (at most three) blurs read back from its grid.
struct RowPixels {
    RowPixels(int width, int margin = 0)
        : r(floats(width)), g(floats(width)), b(floats(width)), a(floats(width)), luma(floats(width)),
          mask(floats(width)), scratch(floats(width + 2 * margin + 16)), grids(floats(3 * width)) {}
    // A row as wide as `worksIn`, which outlives it, working in its
    // `scratch` and `grids` (each step fills and is done with them within a
    // row): rows kept side by side then take the cache those need once.
    RowPixels(int width, const RowPixels& worksIn)
        : r(floats(width)), g(floats(width)), b(floats(width)), a(floats(width)), luma(floats(width)),
          mask(floats(width)), scratch(worksIn.scratch.get(), FreeAligned{false}),
          grids(worksIn.grids.get(), FreeAligned{false}) {}
    // Each array starts on a cache line, so no sixteen-wide load or store
    // of a step splits across two.
    static constexpr std::align_val_t lineAlignment{64};
    struct FreeAligned {
        bool owned = true;
        void operator()(float* p) const {
            if (owned) ::operator delete[](p, lineAlignment);
        }
    };
    using Floats = std::unique_ptr<float[], FreeAligned>;
    static Floats floats(int count) {
        return Floats(new (lineAlignment) float[static_cast<size_t>(count)], FreeAligned{});
    }
    Floats r, g, b, a, luma, mask, scratch, grids;
};

// Asks for the `count` floats from `first` on before they are read: a row
// read now and then between other work, which the processor does not foresee.
inline void fetchFloats(const float* first, size_t count) {
    const auto* bytes = reinterpret_cast<const char*>(first);
    for (size_t at = 0; at < count * sizeof(float); at += 64)
        __builtin_prefetch(bytes + at);
}

// The row's luma from its colour, into `out`.
void writeLuma(const RowPixels& row, int width, float* out);

// Σ weights[k] × inputs[k][x] over k below `taps` (odd), for each x below
// `width`, into `out`, for weights the same read from either end: the
// centre's term first, then each pair of taps from the centre out, added
// before it is weighed.
void weightedSum(const float* const* inputs, const float* weights, int taps, float* out, int width);
// weightedSum of two rows at once, bit for bit: `first` from inputs[0...taps)
// and `second` from inputs[1...taps], which share all but one tap.
void weightedSums(const float* const* inputs, const float* weights, int taps, float* first, float* second,
                  int width);

// Factor by which a blur of `sigma` may be reduced, for a mask whose errors
// reach the colour `weight` times over (a detail step's amount).
int reduction(double sigma, double weight);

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

// widen's pixels for a factor of 2 or 4, eight cells at a time from `cell`
// (its pixels from x), while cells and width allow; returns the cells done.
template <int factor> int widenAvx2(const float* ring, int cell, int count, float* out, int x, int width);
// widen's pixels sixteen at a time from the first, while width allows;
// returns the pixels done (none where the AVX-512 loops do not run).
template <int factor> int widenSixteens(const float* ring, float* out, int width);

// widen's pixels [x, end), from any x: those before a cell's first one by
// one, then whole cells eight at a time while they allow, then one by one.
template <int factor> void widenPixels(const float* ring, int count, float* out, int x, int end) {
    // Pixel x is step k of cell (x + factor / 2) / factor.
    const auto mix = [&](int cell, int k) {
        return ring[cell] + (ring[cell + 1] - ring[cell]) * ((static_cast<float>(k) + 0.5f) / factor);
    };
    for (; x < end && (x + factor / 2) % factor != 0; ++x)
        out[x] = mix((x + factor / 2) / factor, (x + factor / 2) % factor);
    if (x == end) return;
    int cell = widenAvx2<factor>(ring, (x + factor / 2) / factor, count, out, x, end);
    x = cell * factor - factor / 2;
    for (; x + factor <= end; ++cell, x += factor)
        for (int k = 0; k < factor; ++k)
            out[x + k] = mix(cell, k);
    for (int k = 0; x < end; ++k, ++x)
        out[x] = mix(cell, k);
}

// A grid row, its `count` cells ring included, read back at `factor` times
// the width inside the ring with linear interpolation: pixel x lies at ring
// position (x + ½) / factor + ½. The ring cells stand for the edge lines
// repeated beyond the picture, so pixels near the edges read between them
// and the cells inside rather than the nearest cell held. Each pixel takes a
// fixed share of the next cell.
template <int factor> void widen(const float* ring, int count, float* out, int width) {
    widenPixels<factor>(ring, count, out, widenSixteens<factor>(ring, out, width), width);
}

} // namespace vexa::image
