#pragma once

#include <cstdint>
#include <functional>

namespace vexa::image {

// Runs `band(firstRow, endRow)` over [0, rows) split into bands on the shared
// worker pool. The calling thread works on its own job too, so nested
// or concurrent calls never wait on a busy pool. Small jobs (fewer than
// `minPixelsPerBand` × 2 pixels in all) run inline. Returns once every band is
// done; the first exception thrown by a band is rethrown here.
void forEachRowBand(int rows, int64_t pixelsPerRow, const std::function<void(int, int)>& band,
                    int64_t minPixelsPerBand = 64 * 1024);

// Number of threads that may work on one job, the caller included.
int rowBandConcurrency();

} // namespace vexa::image
