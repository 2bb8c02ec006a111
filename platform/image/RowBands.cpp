#include "platform/image/RowBands.h"

#include "platform/concurrency/TaskGroup.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

namespace vexa::image {
namespace {

struct Job {
    const std::function<void(int, int)>* body = nullptr;
    int rows = 0;
    int bands = 0;
    std::atomic<int> next{0};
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
        return true;
    }
};

} // namespace

int rowBandConcurrency() {
    return concurrency::WorkerPool::shared().threadCount() + 1;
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
    Job job;
    job.body = &band;
    job.rows = rows;
    job.bands = bands;
    // Helpers claim bands until none is left: one that starts late finds nothing
    // to do, and the wait runs those not started at all on this thread.
    concurrency::TaskGroup helpers;
    for (int i = 1; i < std::min(bands, rowBandConcurrency()); ++i)
        helpers.run([&job] {
            while (job.runOne()) {
            }
        });
    while (job.runOne()) {
    }
    helpers.wait();
    if (job.error) std::rethrow_exception(job.error);
}

} // namespace vexa::image
