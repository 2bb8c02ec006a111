#pragma once

#include <cstddef>

namespace vexa::bench {

// Heap bytes of the process, counted by the global allocation functions that
// HeapCount.cpp replaces; only benchmarks linking it count.
std::size_t liveHeapBytes();
// Starts a new peak at what is live now, and returns that.
std::size_t restartHeapPeak();
std::size_t heapPeakBytes();

} // namespace vexa::bench
