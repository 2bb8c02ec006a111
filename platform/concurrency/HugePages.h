#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::concurrency {

constexpr std::size_t hugePageBytes = std::size_t{2} << 20;

// `length` bytes of fresh, zeroed pages mapped on their own, starting on a
// huge page and asked to be backed by huge pages: memory written all at once
// then faults in as a few large pages instead of thousands of small ones.
// Null when the system refuses. Give them back with unmapPages().
std::uint8_t* mapOnHugePages(std::size_t length);
void unmapPages(std::uint8_t* start, std::size_t length);

} // namespace vexa::concurrency
