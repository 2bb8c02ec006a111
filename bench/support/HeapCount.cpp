#include "bench/support/HeapCount.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace vexa::bench {
namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// A block is counted by what the allocator gave, asked of it again at
// release, rather than by a size of ours in front of it: no memory of the
// block's is ours to write, which a thread checker would take for a race.
// Null when the heap is out, as the non-throwing forms answer.
void* tryAllocate(std::size_t size) noexcept {
    void* block = std::malloc(size);
    if (!block) return nullptr;
    const std::size_t now = liveBytes += malloc_usable_size(block);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void* allocate(std::size_t size) {
    if (void* block = tryAllocate(size)) return block;
    throw std::bad_alloc();
}

void release(void* block) {
    if (!block) return;
    liveBytes -= malloc_usable_size(block);
    std::free(block);
}

} // namespace

std::size_t liveHeapBytes() {
    return liveBytes.load();
}

std::size_t restartHeapPeak() {
    const std::size_t now = liveBytes.load();
    peakBytes = now;
    return now;
}

std::size_t heapPeakBytes() {
    return peakBytes.load();
}

} // namespace vexa::bench

void* operator new(std::size_t size) {
    return vexa::bench::allocate(size);
}
void* operator new[](std::size_t size) {
    return vexa::bench::allocate(size);
}
// The non-throwing forms too: a sanitizer's own would hand out blocks that
// the deletes below, freeing with free(), would not match.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return vexa::bench::tryAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return vexa::bench::tryAllocate(size);
}
void operator delete(void* pointer) noexcept {
    vexa::bench::release(pointer);
}
void operator delete[](void* pointer) noexcept {
    vexa::bench::release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    vexa::bench::release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    vexa::bench::release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    vexa::bench::release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    vexa::bench::release(pointer);
}
