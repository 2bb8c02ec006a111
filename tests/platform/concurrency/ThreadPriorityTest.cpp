/*
 * Checks that lowering a thread's priority affects that thread and those it starts later, but not
 * the thread that launched it.
 */
#include "platform/concurrency/ThreadPriority.h"

#include <gtest/gtest.h>
#include <thread>

namespace vexa::concurrency {
namespace {

TEST(ThreadPriority, LowersTheCallingThreadAloneAndItsLaterThreads) {
    const int before = threadNiceValue();
    int lowered = 0;
    int started = 0;
    std::thread([&] {
        lowered = lowerThreadPriority(3);
        std::thread([&] { started = threadNiceValue(); }).join();
    }).join();
    // Nice values end at 19: from 0 the result is 3, from 18 it is 19.
    EXPECT_EQ(lowered, std::min(19, before + 3));
    EXPECT_EQ(started, lowered);
    EXPECT_EQ(threadNiceValue(), before);

    int floor = 0;
    std::thread([&] { floor = lowerThreadPriority(100); }).join();
    EXPECT_EQ(floor, 19);
}

} // namespace
} // namespace vexa::concurrency
