#include "platform/concurrency/CoreWait.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace vexa::concurrency {
namespace {

using namespace std::chrono_literals;

// Seconds `work` spent waiting for a core, on the thread that runs it.
template <typename Work> double waitedDuring(Work work) {
    const double before = secondsWaitingForACore();
    work();
    return secondsWaitingForACore() - before;
}

void spinFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
    }
}

TEST(CoreWait, CountsTimeReadyButWaitingForACoreNotTimeAsleep) {
    if (!std::filesystem::exists("/proc/thread-self/schedstat"))
        GTEST_SKIP() << "the system keeps no run-queue times";
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int core = 0;
    while (!CPU_ISSET(core, &allowed))
        ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);

    // Two threads spinning on one core take turns: each waits for it about half the time.
    std::atomic<int> ready{0};
    double waited[2] = {0, 0};
    std::thread spinners[2];
    for (int i = 0; i < 2; ++i)
        spinners[i] = std::thread([&, i] {
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            ++ready;
            while (ready < 2) {
            }
            waited[i] = waitedDuring([] { spinFor(200ms); });
        });
    for (std::thread& spinner : spinners)
        spinner.join();
    EXPECT_GT(waited[0] + waited[1], 0.05);

    // A thread asleep waits for nothing.
    EXPECT_LT(waitedDuring([] { std::this_thread::sleep_for(200ms); }), 0.05);
}

} // namespace
} // namespace vexa::concurrency
