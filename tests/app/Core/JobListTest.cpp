/*
 * Runs real work on a JobList and checks what each Job holds once it has ended. Work runs off the
 * test's thread, while its progress, steps and end reach the Job on the test's thread when
 * drainTasks runs. So the tests start jobs, hold them with a latch where timing matters, drain,
 * and only then read the jobs.
 */
#include "app/Core/JobList.h"

#include "app/support/TaskDrain.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <latch>
#include <stdexcept>

using namespace vexa;
using namespace vexa::app;
using vexa::app::test::drainTasks;

namespace {

// The path is captured by value because the work runs after this call has returned. It reports
// only 0.5, so a later progress of 1.0 must come from the job's success.
JobList::Work answer(QString path) {
    return [path](std::stop_token, const Progress& progress) {
        progress(0.5);
        return path;
    };
}

TEST(JobList, AJobEndsWithItsResultErrorOrCancellation) {
    JobList jobs;
    QStringList succeeded;
    Job* made = jobs.start(Job::Kind::mediaCopy, QStringLiteral("Copy"), QStringLiteral("a"),
                           answer(QStringLiteral("/x/a.mp4")), QStringLiteral("Couldn't copy"),
                           [&](const QString& path) { succeeded << path; });
    // The return type is written out because a lambda that only throws would otherwise return
    // void. The exception's text becomes the job's error.
    Job* failed = jobs.start(
        Job::Kind::exportMovie, QStringLiteral("Export"), QStringLiteral("b"),
        [](std::stop_token, const Progress&) -> QString { throw std::runtime_error("disk full"); },
        QStringLiteral("Export failed"));
    // Without the latch the cancel could come before the work has begun, and the stop would not be
    // met in the middle of a run.
    std::latch started(1);
    Job* stopped = jobs.start(
        Job::Kind::exportMovie, QStringLiteral("Export"), QStringLiteral("c"),
        [&](std::stop_token stop, const Progress&) -> QString {
            started.count_down();
            while (!stop.stop_requested())
                std::this_thread::yield();
            // This exception ends the job as cancelled with an empty error, where any ordinary one
            // ends it as failed.
            throw Cancelled();
        },
        QStringLiteral("Export failed"));
    // The third job spins until it is cancelled, so the list is busy here however far the other
    // two have come.
    EXPECT_TRUE(jobs.isBusy());
    started.wait();
    stopped->cancel();
    drainTasks();
    EXPECT_FALSE(jobs.isBusy());
    EXPECT_EQ(made->state(), Job::State::succeeded);
    EXPECT_EQ(made->result(), QStringLiteral("/x/a.mp4"));
    EXPECT_EQ(made->progress(), 1.0);
    EXPECT_EQ(succeeded, QStringList{QStringLiteral("/x/a.mp4")});
    EXPECT_EQ(failed->state(), Job::State::failed);
    EXPECT_EQ(failed->error(), QStringLiteral("disk full"));
    EXPECT_FALSE(failed->progress());
    EXPECT_EQ(stopped->state(), Job::State::cancelled);
    EXPECT_FALSE(stopped->progress());
    EXPECT_TRUE(stopped->error().isEmpty());
}

TEST(JobList, TheStepsTheWorkNamesReachTheJobInOrderUntilItEnds) {
    JobList jobs;
    Job* job = jobs.start(
        Job::Kind::mediaCopy, QStringLiteral("Copy"), QStringLiteral("a"),
        [](std::stop_token, const Progress&, const JobList::Steps& steps) {
            steps({QStringLiteral("a.mp4"), 1, 2});
            steps({QStringLiteral("b.mp4"), 2, 2});
            return QStringLiteral("/x");
        },
        QStringLiteral("Couldn't copy"));
    // Connecting after the start loses nothing, as steps wait for the drain. Two steps and the end
    // make three changes, and the last finds the step cleared.
    std::vector<std::optional<JobStep>> seen;
    QObject::connect(&jobs, &JobList::jobChanged, [&](Job* changed) { seen.push_back(changed->step()); });
    drainTasks();
    EXPECT_EQ(seen,
              (std::vector<std::optional<JobStep>>{JobStep{QStringLiteral("a.mp4"), 1, 2},
                                                   JobStep{QStringLiteral("b.mp4"), 2, 2}, std::nullopt}));
    EXPECT_EQ(job->state(), Job::State::succeeded);
}

TEST(JobList, ASourceKeepsItsNewestEndedJobAndEveryRunningOne) {
    JobList jobs;
    Job* first = jobs.start(Job::Kind::exportMovie, QStringLiteral("1"), QStringLiteral("edit:a"),
                            answer(QStringLiteral("1")), QString());
    // The first job must have ended before the next one starts on the same source, since a running
    // one would be kept.
    drainTasks();
    QPointer<Job> ended(first);
    Job* second = jobs.start(Job::Kind::exportMovie, QStringLiteral("2"), QStringLiteral("edit:a"),
                             answer(QStringLiteral("2")), QString());
    Job* other = jobs.start(Job::Kind::exportMovie, QStringLiteral("3"), QStringLiteral("edit:b"),
                            answer(QStringLiteral("3")), QString());
    EXPECT_EQ(jobs.latest(QStringLiteral("edit:a")), second);
    EXPECT_EQ(jobs.latest(QStringLiteral("edit:b")), other);
    EXPECT_EQ(jobs.latest(QStringLiteral("timeline")), nullptr);
    drainTasks();
    // Deferred deletes are sent by hand, as draining need not carry them out; only then does the
    // QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ended);
    EXPECT_EQ(jobs.jobs(), (std::vector<Job*>{second, other}));
}

TEST(JobList, CancelAllStopsEveryRunningJobAndProgressAfterTheStopIsDropped) {
    JobList jobs;
    std::latch started(2);
    std::vector<Job*> running;
    for (const char* source : {"a", "b"}) {
        running.push_back(jobs.start(
            Job::Kind::mediaCopy, QStringLiteral("Copy"), QString::fromUtf8(source),
            [&](std::stop_token stop, const Progress& progress) -> QString {
                started.count_down();
                while (!stop.stop_requested())
                    std::this_thread::yield();
                // Both the report and the normal return come after the stop, yet the job must end
                // cancelled with no result.
                progress(0.9);
                return QStringLiteral("late");
            },
            QString()));
    }
    started.wait();
    QSignalSpy changed(running.front(), &Job::changed);
    jobs.cancelAll();
    drainTasks();
    for (Job* job : running) {
        EXPECT_EQ(job->state(), Job::State::cancelled);
        EXPECT_TRUE(job->result().isEmpty());
    }
    // The cancel and the end; nothing of the late report.
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
