/*
 * Maps anonymous memory starting on a huge-page boundary by over-allocating and cutting off both
 * ends.
 */
#include "platform/concurrency/HugePages.h"

#include <sys/mman.h>

namespace vexa::concurrency {

std::uint8_t* mapOnHugePages(std::size_t length) {
    // Mapped a huge page longer, then trimmed to start on one.
    void* area =
        mmap(nullptr, length + hugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    auto* start = static_cast<std::uint8_t*>(area);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    // Half a MiB past a boundary gives a lead of 1.5 MiB; the outer modulo turns a full page into
    // 0.
    const std::size_t lead = (hugePageBytes - address % hugePageBytes) % hugePageBytes;
    if (lead) munmap(start, lead);
    munmap(start + lead + length, hugePageBytes - lead);
    std::uint8_t* aligned = start + lead;
#ifdef MADV_HUGEPAGE
    // Only advice; a refusal leaves usable ordinary pages.
    madvise(aligned, length, MADV_HUGEPAGE);
#endif
    return aligned;
}

void unmapPages(std::uint8_t* start, std::size_t length) {
    munmap(start, length);
}

} // namespace vexa::concurrency
