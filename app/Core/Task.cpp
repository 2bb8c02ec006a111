#include "app/Core/Task.h"

#include "app/Core/TsanHandoff.h"
#include "platform/concurrency/ThreadPriority.h"
#include "platform/concurrency/UsableCores.h"
#include "platform/concurrency/WorkerPool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>

namespace vexa::app {

namespace {
void ensureReplyReceiver(); // main thread
}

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
    ensureReplyReceiver();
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

// Work crosses to a pool thread in a runnable of ours, and replies cross back
// in an event of ours, so each hand-off is marked on an object that stays put
// from the last write before it leaves to the first read where it arrives.
class QueuedWork final : public QRunnable {
  public:
    QueuedWork(std::function<void()> body, int niceness) : body_(std::move(body)), niceness_(niceness) {}

    void run() override {
        handOffAcquire(this);
        // Each pool's threads run its work only, so once per thread is enough.
        thread_local const bool lowered = (concurrency::lowerThreadPriority(niceness_), true);
        (void)lowered;
        body_();
    }

  private:
    std::function<void()> body_;
    int niceness_;
};

void startWork(QThreadPool& pool, std::function<void()> body, int niceness) {
    auto* work = new QueuedWork(std::move(body), niceness);
    handOffRelease(work);
    pool.start(work);
}

class Reply final : public QEvent {
  public:
    Reply(std::shared_ptr<detail::TaskState> state, std::function<void()> call)
        : QEvent(type()), state_(std::move(state)), call_(std::move(call)) {}
    // Also when dropped undelivered, with its receiver.
    ~Reply() override { handOffAcquire(this); }

    static QEvent::Type type() {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }

    void deliver() {
        if (state_->owner)
            call_();
        else
            detail::finish(*state_); // its outcome is dropped with the owner
    }

  private:
    std::shared_ptr<detail::TaskState> state_;
    std::function<void()> call_;
};

// Takes replies on the main thread; a child of the application, which outlives
// every owner, and made again for a later application.
class ReplyReceiver final : public QObject {
  public:
    explicit ReplyReceiver(QObject* application) : QObject(application) {}
    ~ReplyReceiver() override { current().store(nullptr); }

    static std::atomic<ReplyReceiver*>& current() {
        static std::atomic<ReplyReceiver*> receiver = nullptr;
        return receiver;
    }

    bool event(QEvent* event) override {
        handOffAcquire(event); // before its type is read: a reply was made on the thread that posted it
        if (event->type() != Reply::type()) return QObject::event(event);
        static_cast<Reply*>(event)->deliver();
        return true;
    }
};

void ensureReplyReceiver() {
    if (!ReplyReceiver::current().load() && QCoreApplication::instance())
        ReplyReceiver::current().store(new ReplyReceiver(QCoreApplication::instance()));
}

// Exports and copies hold their thread for minutes; they queue among themselves.
QThreadPool& longIOPool() {
    static QThreadPool pool;
    return pool;
}

// Builds, reads and thumbnails have a pool of their own: Qt's raster engine
// splits large fills over Qt's global pool and waits for them on the main
// thread, so work queued there would hold a paint up until it finished.
QThreadPool& quickPool() {
    static QThreadPool pool;
    return pool;
}

// Starts `count` threads in `pool` that stay: each first task waits until all have started,
// so none can take two.
void startEveryThread(QThreadPool& pool, int count) {
    pool.setExpiryTimeout(-1);
    auto started = std::make_shared<std::latch>(count);
    for (int i = 0; i < count; ++i)
        startWork(
            pool, [started] { started->arrive_and_wait(); }, 0);
}

// Each pool sized from the cores this process may use, not the machine's:
// on 2 allowed cores a guess from the machine would start a thread for each of 8.
QThreadPool& pool(TaskPool which) {
    static const bool sized = [] {
        const int cores = concurrency::usableCores();
        QThreadPool::globalInstance()->setMaxThreadCount(cores);
        quickPool().setMaxThreadCount(cores);
        longIOPool().setMaxThreadCount(std::clamp(cores / 2, 2, 4));
        // Threads keep the priority of the thread that starts them. The row-band workers serve
        // the preview's playback, and Qt's pool does the fills a paint waits for: both are
        // started here, from the main thread, and kept, so no lower task thread starts them.
        concurrency::WorkerPool::shared();
        startEveryThread(*QThreadPool::globalInstance(), cores);
        return true;
    }();
    (void)sized;
    return which == TaskPool::longIO ? longIOPool() : quickPool();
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
    // Background work gives way to the window when the cores are busy: a paint waits on
    // Qt's own pool threads, which would otherwise share the cores evenly with ours.
    startWork(pool(which), std::move(body), which == TaskPool::longIO ? 10 : 5);
}

void postReply(const std::shared_ptr<detail::TaskState>& state, std::function<void()> reply) {
    ReplyReceiver* receiver = ReplyReceiver::current().load();
    if (!receiver) return;
    auto* event = new Reply(state, std::move(reply));
    handOffRelease(event);
    QCoreApplication::postEvent(receiver, event);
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
    pool(TaskPool::longIO).waitForDone();
    pool(TaskPool::quick).waitForDone();
}

} // namespace vexa::app
