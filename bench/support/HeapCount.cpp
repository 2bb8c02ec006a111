#include "bench/support/HeapCount.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace vexa::bench {
namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// Each block carries its size in front, so a release knows what it gives back.
constexpr std::size_t header = 16;

// Null when the heap is out, as the non-throwing forms answer. An empty
// block still gets a byte: a pointer just past the header would point past
// the block, and a leak checker would take the block for lost.
void* tryAllocate(std::size_t size) noexcept {
    auto* block = static_cast<std::size_t*>(std::malloc(header + std::max<std::size_t>(size, 1)));
    if (!block) return nullptr;
    *block = size;
    const std::size_t now = liveBytes += size;
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return reinterpret_cast<char*>(block) + header;
}

void* allocate(std::size_t size) {
    if (void* pointer = tryAllocate(size)) return pointer;
    throw std::bad_alloc();
}

void release(void* pointer) {
    if (!pointer) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - header);
    liveBytes -= *block;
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
// The non-throwing forms too: a sanitizer's own would hand out blocks without
// the size in front, which the deletes below then read.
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
