/*
 * Runs a group's tasks through the pool and lets the waiting thread help, with the queue, the
 * count and the first error all guarded by the pool's mutex.
 */
#include "platform/concurrency/TaskGroup.h"

#include <algorithm>
#include <utility>

namespace vexa::concurrency {

TaskGroup::TaskGroup(std::stop_token stop, WorkerPool& pool) : pool_(pool) {
    // A token that can never stop needs no callback.
    if (stop.stop_possible()) forward_.emplace(std::move(stop), Forward{&stop_});
}

TaskGroup::~TaskGroup() {
    cancel();
    try {
        wait();
    } catch (...) {
        // The owner did not wait; a failure nobody asked for is dropped.
    }
}

void TaskGroup::run(std::function<void()> task) {
    pool_.submit(*this, std::move(task));
}

void TaskGroup::wait() {
    std::unique_lock lock(pool_.mutex_);
    for (;;) {
        const auto own = std::find_if(pool_.queue_.begin(), pool_.queue_.end(),
                                      [this](const WorkerPool::Task& task) { return task.group == this; });
        if (own != pool_.queue_.end()) {
            WorkerPool::Task task = std::move(*own);
            pool_.queue_.erase(own);
            // Unlocked because execute() takes the same mutex to mark the task finished.
            lock.unlock();
            pool_.execute(std::move(task));
            lock.lock();
        } else if (unfinished_ > 0) {
            // Loops afterwards, since a running task may have queued more.
            finished_.wait(lock);
        } else {
            break;
        }
    }
    if (std::exception_ptr error = std::exchange(error_, nullptr)) std::rethrow_exception(error);
}

} // namespace vexa::concurrency
