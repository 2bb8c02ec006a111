/*
 * Runs work through runTask on background pools and checks what comes back to the thread that
 * asked: a value, an error text or a cancelled outcome, and the progress on the way. Work runs off
 * this thread while replies and progress are handed over on it, so drainTasks has to come before a
 * test reads what a reply wrote. Latches and promises hold work at a known point where the outcome
 * depends on timing.
 */
#include "app/Core/Task.h"

#include "app/Core/TsanHandoff.h"
#include "app/support/TaskDrain.h"
#include "platform/concurrency/ThreadPriority.h"

#include <QThread>
#include <QThreadPool>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <stdexcept>
#include <vector>

using namespace vexa;
using namespace vexa::app;
using vexa::app::test::drainTasks;

namespace {

TEST(Task, ValueArrivesOnTheMainThread) {
    QObject owner;
    std::optional<int> value;
    QThread* replyThread = nullptr;
    QThread* workThread = nullptr;
    const Task task = runTask(
        &owner,
        [&] {
            workThread = QThread::currentThread();
            return 42;
        },
        [&](TaskOutcome<int> outcome) {
            replyThread = QThread::currentThread();
            value = outcome.value;
        });
    EXPECT_TRUE(task.isRunning()); // until its reply is handed over on this thread
    drainTasks();
    EXPECT_EQ(value, 42);
    EXPECT_EQ(replyThread, QCoreApplication::instance()->thread());
    EXPECT_NE(workThread, replyThread);
    EXPECT_FALSE(task.isRunning());
}

// A higher nice value means a lower priority, so work in either pool has to read a number above
// the window thread's.
TEST(Task, WorkGivesWayToTheWindowThread) {
    const int window = concurrency::threadNiceValue();
    for (const TaskPool pool : {TaskPool::quick, TaskPool::longIO}) {
        QObject owner;
        std::optional<int> nice;
        runTask(
            &owner, {.pool = pool}, [] { return concurrency::threadNiceValue(); },
            [&](TaskOutcome<int> outcome) { nice = outcome.value; });
        drainTasks();
        ASSERT_TRUE(nice);
        EXPECT_GT(*nice, window);
    }
    EXPECT_EQ(concurrency::threadNiceValue(), window);

    // Qt's pool does the fills a paint waits for, also when work scales or paints an image.
    QObject owner;
    std::optional<int> fills;
    // On Linux a new thread starts with the nice value of the thread that creates it, so the fill
    // is started from inside lowered work, where a pool thread could inherit the wrong value.
    runTask(
        &owner,
        [] {
            // Captures nothing: Qt's queue hands work over under locks the sanitizer can't see.
            static std::promise<int> nice;
            handOffRelease(&nice);
            QThreadPool::globalInstance()->start([] {
                handOffAcquire(&nice);
                nice.set_value(concurrency::threadNiceValue());
            });
            return nice.get_future().get();
        },
        [&](TaskOutcome<int> outcome) { fills = outcome.value; });
    drainTasks();
    EXPECT_EQ(fills, window);
}

TEST(Task, ExceptionsBecomeTheErrorText) {
    struct Case {
        std::function<void()> fail;
        QString error;
    };
    // An exception's own text wins; one that isn't a std::exception, or whose text is empty, gives
    // the fallback.
    const std::vector<Case> cases = {
        {[] { throw std::runtime_error("disk full"); }, QStringLiteral("disk full")},
        {[] { throw 7; }, QStringLiteral("Couldn't read it")},
        {[] { throw std::runtime_error(""); }, QStringLiteral("Couldn't read it")},
    };
    for (const Case& c : cases) {
        QObject owner;
        TaskOutcome<void> outcome;
        runTask(
            &owner, {.fallback = QStringLiteral("Couldn't read it")}, [&] { c.fail(); },
            [&](TaskOutcome<void> o) { outcome = o; });
        drainTasks();
        EXPECT_FALSE(outcome.succeeded());
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_EQ(outcome.error, c.error);
    }
}

TEST(Task, StoppedWorkEndsCancelledAndSilent) {
    // Through the handle, through an outer stop, and a throw after the stop.
    for (int way = 0; way < 3; ++way) {
        QObject owner;
        std::stop_source outer;
        // The first latch makes sure the work has begun before it is stopped, the second holds it
        // until the stop is requested, so throwIfStopped can't run too early and let it return 1.
        std::latch started(1);
        std::latch stopped(1);
        TaskOutcome<int> outcome;
        const Task task = runTask(
            &owner, {.stop = outer.get_token()},
            [&](std::stop_token stop) -> int {
                started.count_down();
                stopped.wait();
                // Work cut short may fail with an error of its own: after a stop it still counts
                // as cancelled, and its text is dropped.
                if (way == 2) throw std::runtime_error("reader gave up");
                throwIfStopped(stop);
                return 1;
            },
            [&](TaskOutcome<int> o) { outcome = o; });
        started.wait();
        if (way == 1)
            outer.request_stop();
        else
            task.stop();
        // The handle tells of a stop from the outer source too.
        EXPECT_TRUE(task.stopRequested());
        stopped.count_down();
        drainTasks();
        EXPECT_TRUE(outcome.cancelled) << way;
        EXPECT_TRUE(outcome.error.isEmpty()) << way;
        EXPECT_FALSE(outcome.value) << way;
    }
}

TEST(Task, NoReplyAfterTheOwnerIsGoneAndItsWorkIsStopped) {
    auto owner = std::make_unique<QObject>();
    std::latch started(1);
    std::promise<bool> sawStop;
    int replies = 0;
    int progressReports = 0;
    runTask(
        owner.get(), {.progress = [&](double) { ++progressReports; }},
        [&](std::stop_token stop, const Progress& progress) {
            started.count_down();
            while (!stop.stop_requested())
                QThread::yieldCurrentThread();
            // Reported on purpose after the stop that the owner's end brings, and before sawStop
            // is set, so a report wrongly let through would be counted by the drain below.
            progress(0.5);
            sawStop.set_value(true);
        },
        [&](TaskOutcome<void>) { ++replies; });
    started.wait();
    owner.reset();
    EXPECT_TRUE(sawStop.get_future().get());
    drainTasks();
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(progressReports, 0);
    EXPECT_EQ(pendingTasks(), 0);
}

TEST(Task, ProgressArrivesInOrderOnTheMainThread) {
    QObject owner;
    std::vector<double> reported;
    bool mainThread = true;
    runTask(
        &owner,
        {.progress =
             [&](double fraction) {
                 mainThread = mainThread && QThread::currentThread() == owner.thread();
                 reported.push_back(fraction);
             }},
        [](std::stop_token, const Progress& progress) {
            for (int i = 1; i <= 4; ++i)
                progress(i / 4.0);
        },
        [](TaskOutcome<void>) {});
    drainTasks();
    // Quarters are exact in a double, so the fractions can be compared for equality; none is
    // merged or dropped.
    EXPECT_EQ(reported, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    EXPECT_TRUE(mainThread);
}

TEST(Task, LongJobsLeaveQuickOnesRunning) {
    // Every long thread busy, and more long jobs queued behind them.
    QObject owner;
    std::latch release(1);
    // With 2 long threads, say, 4 jobs are started: 2 block on the latch and 2 wait in the queue.
    const int longJobs = taskPoolThreads(TaskPool::longIO) + 2;
    for (int i = 0; i < longJobs; ++i)
        runTask(
            &owner, {.pool = TaskPool::longIO}, [&] { release.wait(); }, [](TaskOutcome<void>) {});
    std::promise<QThread*> quick;
    runTask(
        &owner, [&] { quick.set_value(QThread::currentThread()); }, [](TaskOutcome<void>) {});
    auto ran = quick.get_future();
    // If quick work shared the long threads it would never run: the time limit makes that a
    // failure instead of a hang. It is an EXPECT so that the long jobs, which use this test's
    // latch, are still released and drained.
    EXPECT_EQ(ran.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    release.count_down();
    drainTasks();
}

} // namespace
