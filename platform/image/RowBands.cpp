#include "platform/image/RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vexa::image {
namespace {

struct Job {
    const std::function<void(int, int)>* body = nullptr;
    int rows = 0;
    int bands = 0;
    std::atomic<int> next{0};
    std::atomic<int> remaining{0};
    std::mutex errorLock;
    std::exception_ptr error;

    // Claims and runs one band; false when none is left to claim.
    bool runOne() {
        const int b = next.fetch_add(1, std::memory_order_relaxed);
        if (b >= bands) return false;
        const int y0 = static_cast<int>(static_cast<int64_t>(rows) * b / bands);
        const int y1 = static_cast<int>(static_cast<int64_t>(rows) * (b + 1) / bands);
        try {
            (*body)(y0, y1);
        } catch (...) {
            std::lock_guard lock(errorLock);
            if (!error) error = std::current_exception();
        }
        if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining.notify_all();
        return true;
    }
};

class BandPool {
  public:
    BandPool() {
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::min(hardware, 16u) - 1;
        for (unsigned i = 0; i < workers; ++i)
            threads_.emplace_back([this] { work(); });
    }

    int concurrency() const { return static_cast<int>(threads_.size()) + 1; }

    void run(const std::shared_ptr<Job>& job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(job);
        }
        // Wake only as many workers as there are bands for them: each wake is a system call.
        const int helpers = std::min(job->bands - 1, static_cast<int>(threads_.size()));
        for (int i = 0; i < helpers; ++i)
            wake_.notify_one();
        while (job->runOne()) {
        }
        retire(job);
        for (int left = job->remaining.load(std::memory_order_acquire); left > 0;
             left = job->remaining.load(std::memory_order_acquire))
            job->remaining.wait(left, std::memory_order_acquire);
    }

  private:
    void retire(const std::shared_ptr<Job>& job) {
        std::lock_guard lock(mutex_);
        std::erase(queue_, job);
    }

    void work() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                job = queue_.front();
            }
            if (!job->runOne()) retire(job);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> threads_;
};

// Lives for the whole process: its threads may still be parked when static
// destructors run.
BandPool& pool() {
    static BandPool* shared = new BandPool();
    return *shared;
}

} // namespace

int rowBandConcurrency() {
    return pool().concurrency();
}

void forEachRowBand(int rows, int64_t pixelsPerRow, const std::function<void(int, int)>& band,
                    int64_t minPixelsPerBand) {
    if (rows <= 0) return;
    const int64_t total = static_cast<int64_t>(rows) * std::max<int64_t>(pixelsPerRow, 1);
    const int64_t bySize = total / std::max<int64_t>(minPixelsPerBand, 1);
    // Several bands per thread: a thread the system parks mid-job then holds up
    // only a small band while the others take the rest.
    const int bands = static_cast<int>(std::min<int64_t>({bySize, rows, int64_t{4} * rowBandConcurrency()}));
    if (bands < 2) {
        band(0, rows);
        return;
    }
    auto job = std::make_shared<Job>();
    job->body = &band;
    job->rows = rows;
    job->bands = bands;
    job->remaining.store(bands);
    pool().run(job);
    if (job->error) std::rethrow_exception(job->error);
}

} // namespace vexa::image
