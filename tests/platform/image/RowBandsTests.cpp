/*
 * Checks that splitting rows into bands visits every row exactly once, even with four threads
 * calling together, and that a failing band's exception reaches the caller.
 */
#include "platform/image/RowBands.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace vexa::image;

TEST(RowBands, CoversEveryRowOnceFromManyCallers) {
    constexpr int rows = 1003;
    std::vector<std::thread> callers;
    std::vector<std::vector<std::atomic<int>>> seen(4);
    // Atomics can't be copied or moved, so each vector is built at full size and moved in whole.
    for (auto& s : seen)
        s = std::vector<std::atomic<int>>(rows);
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 20; ++round)
                forEachRowBand(rows, 4096, [&](int y0, int y1) {
                    for (int y = y0; y < y1; ++y)
                        seen[c][y]++;
                });
        });
    for (auto& t : callers)
        t.join();
    for (auto& s : seen)
        for (auto& count : s)
            ASSERT_EQ(count.load(), 20);
}

TEST(RowBands, RethrowsAFailingBand) {
    EXPECT_THROW(forEachRowBand(500, 100000,
                                [](int y0, int) {
                                    // The first band succeeds, so the error must come from a later
                                    // one.
                                    if (y0 > 0) throw std::runtime_error("band failed");
                                }),
                 std::runtime_error);
    // A single row leaves nothing to split.
    EXPECT_THROW(forEachRowBand(1, 1, [](int, int) { throw std::runtime_error("inline"); }),
                 std::runtime_error);
}
