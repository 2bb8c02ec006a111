#pragma once

#include "platform/concurrency/WorkerPool.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>

namespace vexa::concurrency {

// Tasks that belong together, run on a worker pool and waited for as one.
// Cancelling the group (or stopping the token it was made with) skips the
// tasks not yet started; running tasks see it through stopToken(). The group
// must outlive its tasks: the destructor cancels what has not started and
// waits for the rest.
class TaskGroup {
  public:
    explicit TaskGroup(std::stop_token stop = {}, WorkerPool& pool = WorkerPool::shared());
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Queues `task` on the pool.
    void run(std::function<void()> task);

    // Runs the group's queued tasks on this thread, then waits for those that
    // other threads are running. Rethrows the first exception a task threw (the
    // group is cancelled when a task throws, so its remaining tasks are skipped).
    void wait();

    void cancel() { stop_.request_stop(); }
    std::stop_token stopToken() const { return stop_.get_token(); }

  private:
    friend class WorkerPool;

    struct Forward {
        std::stop_source* target;
        void operator()() const { target->request_stop(); }
    };

    WorkerPool& pool_;
    std::stop_source stop_;
    std::optional<std::stop_callback<Forward>> forward_;
    // Guarded by the pool's mutex.
    int unfinished_ = 0;
    std::exception_ptr error_;
    std::condition_variable finished_;
};

} // namespace vexa::concurrency
