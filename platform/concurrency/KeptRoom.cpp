#include "platform/concurrency/KeptRoom.h"

#include "platform/concurrency/HugePages.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <unistd.h>

namespace vexa::concurrency {

namespace {

constexpr std::size_t alignment = 16;
// Larger rooms get a mapping of their own, so the tail of a block left
// unused when the next room does not fit stays small beside what it holds.
constexpr std::size_t ownMappingFrom = hugePageBytes / 8;

std::shared_ptr<std::uint8_t> mappedBlock(std::size_t length) {
    std::uint8_t* start = mapOnHugePages(length);
    if (!start) throw std::bad_alloc();
    return {start, [length](std::uint8_t* block) { unmapPages(block, length); }};
}

class Blocks {
  public:
    std::shared_ptr<void> take(std::size_t bytes) {
        bytes = (bytes + alignment - 1) / alignment * alignment;
        if (bytes >= ownMappingFrom) {
            static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
            return mappedBlock((bytes + page - 1) / page * page);
        }
        std::lock_guard lock(mutex_);
        if (!block_ || used_ + bytes > hugePageBytes) {
            block_ = mappedBlock(hugePageBytes);
            used_ = 0;
        }
        std::uint8_t* room = block_.get() + used_;
        used_ += bytes;
        // Shares the block's count: the block goes when its last room does.
        return std::shared_ptr<void>(block_, room);
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<std::uint8_t> block_;
    std::size_t used_ = 0;
};

} // namespace

std::shared_ptr<void> keptRoom(std::size_t bytes) {
#ifdef __SANITIZE_ADDRESS__
    // Each room from the heap, so AddressSanitizer sees a reach past one.
    return std::shared_ptr<std::uint8_t[]>(new std::uint8_t[bytes]());
#else
    static Blocks* blocks = new Blocks(); // outlives every static activity
    return blocks->take(bytes);
#endif
}

} // namespace vexa::concurrency
