/*
 * Measures how long the main thread is kept from its event loop. Once watch() has named a window,
 * that window's first paint event records the launch time and sets the heartbeat going. Each beat
 * then raises the longest delay seen, and the figures are printed when the application is about to
 * quit.
 */
#include "app/Window/MainThreadWatch.h"

#include "app/Window/ReportLine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace vexa::app {

namespace {

constexpr int heartbeatMs = 5;

} // namespace

MainThreadWatch::MainThreadWatch(QObject* parent) : QObject(parent) {
    sinceLaunch_.start();
    heartbeat_.setInterval(heartbeatMs);
    heartbeat_.setTimerType(Qt::PreciseTimer);
    connect(&heartbeat_, &QTimer::timeout, this, &MainThreadWatch::beat);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainThreadWatch::report);
}

void MainThreadWatch::watch(QWidget& window) {
    window_ = &window;
    window_->installEventFilter(this);
}

bool MainThreadWatch::eventFilter(QObject* watched, QEvent* event) {
    // The heartbeat starts after the painting that first shows the window.
    if (watched == window_ && event->type() == QEvent::Paint && !heartbeat_.isActive()) {
        toFirstPaint_ = sinceLaunch_.elapsed();
        window_->removeEventFilter(this);
        // Deferred to the event loop so the first painting itself is not counted as a block.
        // stop() may run before this does, hence the check.
        QTimer::singleShot(0, this, [this] {
            if (stopped_) return;
            sinceBeat_.start();
            heartbeat_.start();
        });
    }
    return QObject::eventFilter(watched, event);
}

void MainThreadWatch::stop() {
    stopped_ = true;
    // A last beat by hand counts the wait since the previous one, which the timer has not yet
    // reported.
    if (heartbeat_.isActive()) beat();
    heartbeat_.stop();
    if (window_) window_->removeEventFilter(this);
}

qint64 MainThreadWatch::restart() {
    if (heartbeat_.isActive()) beat();
    return std::exchange(longest_, 0);
}

void MainThreadWatch::beat() {
    // A beat 45 ms after the last counts as a 40 ms block; an early one goes negative and is
    // dropped by the max.
    longest_ = std::max(longest_, sinceBeat_.restart() - heartbeatMs);
}

void MainThreadWatch::report() const {
    printReport(QStringLiteral("MAIN THREAD longest block=%1 ms, to first paint=%2 ms")
                    .arg(longest_)
                    .arg(toFirstPaint_));
}

} // namespace vexa::app
