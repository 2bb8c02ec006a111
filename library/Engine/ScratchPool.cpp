/*
 * Lends out and takes back scratch buffers under one mutex, newest first; a buffer given to a full
 * pool is freed.
 */
#include "Engine/ScratchPool.h"

namespace vexa {

std::vector<uint16_t> ScratchPool::take() {
    std::lock_guard guard(lock_);
    if (spare_.empty()) return {};
    auto buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void ScratchPool::give(std::vector<uint16_t> buffer) {
    std::lock_guard guard(lock_);
    if (spare_.size() < 2) spare_.push_back(std::move(buffer));
}

} // namespace vexa
