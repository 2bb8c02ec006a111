#include "platform/concurrency/KeptRoom.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vexa::concurrency {
namespace {

struct Room {
    std::shared_ptr<void> memory;
    std::size_t bytes;
    std::uint8_t mark;
};

// Rooms asked for at once, small ones sharing blocks and large ones mapped on
// their own, each come zeroed and aligned, and none overlaps another: every
// room still holds its own mark once all are written.
TEST(KeptRoom, RoomsAskedForFromManyThreadsAreZeroedAlignedAndApart) {
    constexpr int threads = 4;
    std::vector<std::vector<Room>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &made] {
            for (int i = 0; i < 200; ++i) {
                const std::size_t bytes = i % 50 == 0 ? 300'000 + 4096 * i : 1 + (i * 7919) % 60'000;
                Room room{keptRoom(bytes), bytes, std::uint8_t(1 + (t * 200 + i) % 255)};
                auto* start = static_cast<std::uint8_t*>(room.memory.get());
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(start) % 16, 0u);
                ASSERT_TRUE(std::all_of(start, start + bytes, [](std::uint8_t b) { return b == 0; }));
                std::fill(start, start + bytes, room.mark);
                made[t].push_back(std::move(room));
                // Some rooms are let go while others are made beside them.
                if (i % 3 == 0) made[t].erase(made[t].begin());
            }
        });
    for (auto& worker : workers)
        worker.join();
    for (const auto& rooms : made)
        for (const Room& room : rooms) {
            const auto* start = static_cast<const std::uint8_t*>(room.memory.get());
            EXPECT_TRUE(
                std::all_of(start, start + room.bytes, [&](std::uint8_t b) { return b == room.mark; }))
                << room.bytes << " bytes marked " << int(room.mark);
        }
}

} // namespace
} // namespace vexa::concurrency
