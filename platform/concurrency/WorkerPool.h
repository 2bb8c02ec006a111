#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vexa::concurrency {

class TaskGroup;

// A fixed set of threads that run the tasks of task groups, in the order they
// were queued. A thread that waits on a group runs that group's queued tasks
// itself, so a task may start tasks and wait for them (nesting) without
// deadlock, and a caller never waits behind other groups' work for its own.
class WorkerPool {
  public:
    // `threadCount` threads of its own (0 is allowed: waiters then run every task).
    explicit WorkerPool(int threadCount);
    // Waits for the threads to finish what is queued.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process's pool, living until the process ends: one thread per core
    // it may use (`usableCores`) but one (at least one, at most 15), as the
    // waiting thread works too.
    static WorkerPool& shared();

    int threadCount() const { return static_cast<int>(threads_.size()); }

  private:
    friend class TaskGroup;

    struct Task {
        TaskGroup* group;
        std::function<void()> body;
    };

    void submit(TaskGroup& group, std::function<void()> body);
    // Runs one task taken off the queue and marks it finished in its group.
    void execute(Task task);
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace vexa::concurrency
