/*
 * Checks how task groups share a worker pool: a waiting thread runs queued tasks itself, a failure
 * or a cancellation skips tasks not yet started, and groups can wait inside tasks of other groups.
 * A pool of zero threads makes an outcome repeatable, because nothing runs before wait() is
 * called. Tests with real threads count through atomics, and a latch fixes the one order that
 * matters.
 */
#include "platform/concurrency/TaskGroup.h"

#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace vexa::concurrency {
namespace {

TEST(TaskGroup, WaiterRunsQueuedTasksWhenThePoolHasNoThreads) {
    WorkerPool pool(0);
    std::vector<int> ran;
    // Declared after the vector its tasks fill, so the group is destroyed first and no task can
    // outlive what it refers to.
    TaskGroup group({}, pool);
    for (int i = 0; i < 4; ++i)
        group.run([&ran, i] { ran.push_back(i); });
    group.wait();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
}

TEST(TaskGroup, FirstFailureIsRethrownAndSkipsTheRest) {
    WorkerPool pool(0);
    std::vector<int> ran;
    TaskGroup group({}, pool);
    group.run([&] { ran.push_back(0); });
    group.run([&] {
        ran.push_back(1);
        throw std::runtime_error("task failed");
    });
    group.run([&] { ran.push_back(2); });
    EXPECT_THROW(group.wait(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{0, 1}));
}

TEST(TaskGroup, CancellingSkipsQueuedTasksAndStopsRunningOnes) {
    // A stopped token skips every task not yet started.
    std::stop_source stop;
    WorkerPool idle(0);
    std::atomic<int> ran{0};
    {
        TaskGroup group(stop.get_token(), idle);
        for (int i = 0; i < 3; ++i)
            group.run([&] { ++ran; });
        stop.request_stop();
        group.wait();
    }
    EXPECT_EQ(ran, 0);

    // A running task sees the cancellation through its group's token.
    WorkerPool pool(1);
    // Holds back cancel() until the task is running. Cancelled earlier, the task could be skipped
    // while still queued, and ran would stay 0.
    std::latch started(1);
    TaskGroup group({}, pool);
    const std::stop_token cancelled = group.stopToken();
    group.run([&] {
        started.count_down();
        while (!cancelled.stop_requested())
            std::this_thread::yield();
        ++ran;
    });
    started.wait();
    group.cancel();
    group.wait();
    EXPECT_EQ(ran, 1);
}

TEST(TaskGroup, TasksThatWaitOnTasksDoNotDeadlock) {
    // Every worker ends up inside an outer task waiting on an inner group whose
    // tasks are queued behind other outer tasks: the waiters run them.
    WorkerPool pool(2);
    std::atomic<int> inner{0};
    TaskGroup outer({}, pool);
    for (int i = 0; i < 8; ++i)
        outer.run([&] {
            TaskGroup nested({}, pool);
            for (int j = 0; j < 8; ++j)
                nested.run([&] { ++inner; });
            nested.wait();
        });
    outer.wait();
    // 8 outer tasks each start 8 inner ones.
    EXPECT_EQ(inner, 64);
}

TEST(TaskGroup, ConcurrentGroupsOnTheSharedPool) {
    std::vector<std::thread> callers;
    std::atomic<int> total{0};
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                // Each round makes a fresh group on the default pool, so four callers queue onto
                // the same workers at once.
                TaskGroup group;
                for (int i = 0; i < 6; ++i)
                    group.run([&] { ++total; });
                group.wait();
            }
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(total, 4 * 50 * 6);
    EXPECT_GE(WorkerPool::shared().threadCount(), 1);
}

} // namespace
} // namespace vexa::concurrency
