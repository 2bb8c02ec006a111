#include "platform/concurrency/WorkerPool.h"

#include "platform/concurrency/TaskGroup.h"
#include "platform/concurrency/UsableCores.h"

#include <algorithm>

namespace vexa::concurrency {

WorkerPool::WorkerPool(int threadCount) {
    for (int i = 0; i < threadCount; ++i)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

WorkerPool& WorkerPool::shared() {
    // Never destroyed: its threads may still be parked when static destructors run.
    // The thread that waits on a group works too, so one thread per core is left for it.
    static WorkerPool* pool = new WorkerPool(std::clamp(usableCores(), 2, 16) - 1);
    return *pool;
}

void WorkerPool::submit(TaskGroup& group, std::function<void()> body) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({&group, std::move(body)});
        ++group.unfinished_;
    }
    wake_.notify_one();
}

void WorkerPool::execute(Task task) {
    TaskGroup& group = *task.group;
    std::exception_ptr error;
    if (!group.stop_.stop_requested()) {
        try {
            task.body();
        } catch (...) {
            error = std::current_exception();
            group.cancel();
        }
    }
    task.body = nullptr; // what the task holds goes before the group hears it is done
    std::lock_guard lock(mutex_);
    if (error && !group.error_) group.error_ = error;
    // Notified under the lock: once it is released the waiter may destroy the group.
    if (--group.unfinished_ == 0) group.finished_.notify_all();
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Task task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        execute(std::move(task));
        lock.lock();
    }
}

} // namespace vexa::concurrency
