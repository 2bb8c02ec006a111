/*
 * Starts a job that reports its step and fraction once, then blocks until its stop token ends it
 * by throwing Cancelled.
 */
#include "HeldCopy.h"

#include <condition_variable>
#include <mutex>

namespace vexa::app::test {

Job* startHeldCopy(JobList& jobs, JobStep step, double fraction) {
    return jobs.start(
        Job::Kind::mediaCopy, QStringLiteral("Copying ") + step.name, QStringLiteral("copy"),
        [step, fraction](std::stop_token stop, const Progress& progress,
                         const JobList::Steps& steps) -> QString {
            steps(step);
            progress(fraction);
            std::mutex lock;
            std::condition_variable_any stopped;
            std::unique_lock held(lock);
            // Nothing notifies this variable and the predicate stays false, so a spurious wake
            // just waits again.
            stopped.wait(held, stop, [] { return false; });
            throw Cancelled();
        },
        QStringLiteral("failed"));
}

} // namespace vexa::app::test
