#include "app/Core/Task.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace vexa::app {

namespace detail {

// What a task's work, its reply and its handles share. `owner`, `running` and
// `ownerWatch` are touched on the main thread only.
struct TaskState {
    QPointer<QObject> owner;
    std::stop_source stop;
    std::optional<std::stop_callback<std::function<void()>>> outerStop;
    QMetaObject::Connection ownerWatch;
    std::function<void(double)> progress;
    bool running = false;
};

namespace {
int pending = 0; // main thread
}

std::shared_ptr<TaskState> ownedBy(QObject* owner) {
    auto state = std::make_shared<TaskState>();
    state->owner = owner;
    return state;
}

std::shared_ptr<TaskState> startState(QObject* owner, const TaskOptions& options) {
    auto state = ownedBy(owner);
    state->running = true;
    ++pending;
    state->progress = options.progress;
    state->outerStop.emplace(options.stop, [stop = state->stop]() mutable { stop.request_stop(); });
    state->ownerWatch =
        QObject::connect(owner, &QObject::destroyed, [stop = state->stop]() mutable { stop.request_stop(); });
    return state;
}

std::stop_token stopToken(const TaskState& state) {
    return state.stop.get_token();
}

Progress progressFor(const std::shared_ptr<TaskState>& state) {
    if (!state->progress) return {};
    return Progress([weak = std::weak_ptr<TaskState>(state)](double fraction) {
        const auto state = weak.lock();
        if (!state) return;
        postReply(state, [state, fraction] {
            if (state->running && !state->stop.stop_requested()) state->progress(fraction);
        });
    });
}

void finish(TaskState& state) {
    if (!state.running) return;
    state.running = false;
    --pending;
    QObject::disconnect(state.ownerWatch);
}

QString errorText(std::exception_ptr error, const QString& fallback) {
    return QString::fromStdString(describe(error, fallback.toStdString()).value_or(fallback.toStdString()));
}

} // namespace detail

namespace {

// Exports and copies hold their thread for minutes; they queue among themselves.
QThreadPool& longIOPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 2, 4));
        return true;
    }();
    (void)configured;
    return pool;
}

QThreadPool& pool(TaskPool which) {
    return which == TaskPool::longIO ? longIOPool() : *QThreadPool::globalInstance();
}

} // namespace

void Task::stop() const {
    if (state_) state_->stop.request_stop();
}

bool Task::stopRequested() const {
    return state_ && state_->stop.stop_requested();
}

bool Task::isRunning() const {
    return state_ && state_->running && state_->owner;
}

void queueTask(TaskPool which, std::function<void()> body) {
    pool(which).start(std::move(body));
}

void postReply(const std::shared_ptr<detail::TaskState>& state, std::function<void()> reply) {
    // Replies travel through the application object, which outlives every
    // owner, and find their owner through a guard read on the main thread.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [state, reply = std::move(reply)] {
            if (state->owner)
                reply();
            else
                detail::finish(*state); // its outcome is dropped with the owner
        },
        Qt::QueuedConnection);
}

ReplyChannel::ReplyChannel(QObject* owner) : state_(detail::ownedBy(owner)) {}

void ReplyChannel::post(std::function<void()> reply) const {
    postReply(state_, std::move(reply));
}

int taskPoolThreads(TaskPool which) {
    return pool(which).maxThreadCount();
}

int pendingTasks() {
    return detail::pending;
}

void waitForTasks() {
    longIOPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace vexa::app
