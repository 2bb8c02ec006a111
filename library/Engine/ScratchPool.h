#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace vexa {

// Keeps the large back-pointer buffer of a best-path search between searches
// of the same ride: touching that many fresh pages costs more than the search
// itself, and re-tracking after every tuning change would pay it each time.
class ScratchPool {
  public:
    ScratchPool() = default;
    ScratchPool(const ScratchPool&) = delete;
    ScratchPool& operator=(const ScratchPool&) = delete;

    // A kept buffer (its contents are left over), or an empty one.
    std::vector<uint16_t> take();
    // Keeps the buffer for the next search; at most two are kept.
    void give(std::vector<uint16_t> buffer);

  private:
    std::mutex lock_;
    std::vector<std::vector<uint16_t>> spare_;
};

} // namespace vexa
