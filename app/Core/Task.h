#pragma once

#include "Core/ErrorText.h"
#include "Core/Job.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace vexa::app {

// The application's one way to run work off the main thread.
//
//     Task task = runTask(owner, {.pool = TaskPool::longIO, .stop = token, .progress = onProgress},
//                         [](std::stop_token stop, const Progress& progress) { return work(stop, progress);
//                         }, [this](TaskOutcome<Result> outcome) { ... });
//
// - `work` runs on a pool; it takes (stop, progress), (stop) or nothing and
//   returns a value or nothing. Short jobs (builds, reads, thumbnails) go to
//   `TaskPool::quick`; exports and copies, which hold a thread for minutes, go
//   to `TaskPool::longIO` so they never hold up previews.
// - `done` gets a `TaskOutcome` on the main thread: the value, or the error's
//   text (`describe`, with `fallback` for an exception without text), or
//   `cancelled` when the work threw `Cancelled` or anything after a stop was
//   asked. It runs only while `owner` lives; completions may capture it.
// - `progress` reports reach `options.progress` on the main thread, in order,
//   while the owner lives and the task is not stopped.
// - The task stops when `options.stop` is asked, when `Task::stop()` is called
//   and when the owner is destroyed.
// Call runTask on the main thread. Work is queued in `queueTask` and replies are
// posted in `postReply`, nowhere else.

enum class TaskPool {
    quick,  // builds, reads, thumbnails
    longIO, // exports, media copies
};

template <class T> struct TaskOutcome {
    std::optional<T> value; // what the work returned
    QString error;          // why it failed; empty when it succeeded or was stopped
    bool cancelled = false;

    bool succeeded() const { return value.has_value(); }
};

template <> struct TaskOutcome<void> {
    bool finished = false;
    QString error;
    bool cancelled = false;

    bool succeeded() const { return finished; }
};

struct TaskOptions {
    TaskPool pool = TaskPool::quick;
    std::stop_token stop = {};                 // an outer stop, such as the project's generation
    std::function<void(double)> progress = {}; // on the main thread
    QString fallback = QStringLiteral("failed");
};

namespace detail {
struct TaskState;
}

// A handle to one task. Copies refer to the same task; an empty handle does nothing.
class Task {
  public:
    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}

    // Asks the work to stop; its outcome still comes, as cancelled.
    void stop() const;
    bool stopRequested() const;
    // Until its outcome has been handed over (or dropped with its owner).
    bool isRunning() const;

  private:
    std::shared_ptr<detail::TaskState> state_;
};

// Queues `body` on `pool`. The one place work leaves the main thread.
void queueTask(TaskPool pool, std::function<void()> body);
// Runs `reply` on the main thread if the state's owner still lives then;
// callable from any thread. The one place results come back.
void postReply(const std::shared_ptr<detail::TaskState>& state, std::function<void()> reply);

// Runs `reply` on the main thread while `owner` lives, for work that is not a
// task of ours (a library's own threads, a player's callbacks). Make it on the
// main thread; post from any thread.
class ReplyChannel {
  public:
    explicit ReplyChannel(QObject* owner);
    void post(std::function<void()> reply) const;

  private:
    std::shared_ptr<detail::TaskState> state_;
};

// Threads in each pool.
int taskPoolThreads(TaskPool pool);
// Tasks whose outcome has not yet been handed over or dropped (main thread).
int pendingTasks();
// Blocks until both pools are idle; outcomes are then queued, not yet handed
// over (tests, shutdown).
void waitForTasks();

namespace detail {

std::shared_ptr<TaskState> ownedBy(QObject* owner);
std::shared_ptr<TaskState> startState(QObject* owner, const TaskOptions& options);
std::stop_token stopToken(const TaskState& state);
Progress progressFor(const std::shared_ptr<TaskState>& state);
void finish(TaskState& state);
QString errorText(std::exception_ptr error, const QString& fallback);

template <class Work>
decltype(auto) invokeWork(Work& work, const std::stop_token& stop, const Progress& progress) {
    if constexpr (std::is_invocable_v<Work&, std::stop_token, const Progress&>)
        return work(stop, progress);
    else if constexpr (std::is_invocable_v<Work&, std::stop_token>)
        return work(stop);
    else
        return work();
}

template <class Work>
using WorkResult = std::decay_t<decltype(invokeWork(std::declval<Work&>(), std::declval<std::stop_token>(),
                                                    std::declval<Progress>()))>;

} // namespace detail

template <class Work, class Done>
Task runTask(QObject* owner, const TaskOptions& options, Work work, Done done) {
    using Result = detail::WorkResult<Work>;
    auto state = detail::startState(owner, options);
    queueTask(options.pool,
              [state, fallback = options.fallback, work = std::move(work), done = std::move(done)]() mutable {
                  const std::stop_token stop = detail::stopToken(*state);
                  auto outcome = std::make_shared<TaskOutcome<Result>>();
                  try {
                      throwIfStopped(stop);
                      if constexpr (std::is_void_v<Result>) {
                          detail::invokeWork(work, stop, detail::progressFor(state));
                          outcome->finished = true;
                      } else {
                          outcome->value.emplace(detail::invokeWork(work, stop, detail::progressFor(state)));
                      }
                  } catch (...) {
                      // A stopped job may throw anything on its way out; the stop was asked for.
                      if (isCancellation(std::current_exception()) || stop.stop_requested())
                          outcome->cancelled = true;
                      else
                          outcome->error = detail::errorText(std::current_exception(), fallback);
                  }
                  postReply(state, [state, outcome, done = std::move(done)]() mutable {
                      detail::finish(*state);
                      done(std::move(*outcome));
                  });
              });
    return Task(std::move(state));
}

template <class Work, class Done> Task runTask(QObject* owner, Work work, Done done) {
    return runTask(owner, TaskOptions{}, std::move(work), std::move(done));
}

} // namespace vexa::app
