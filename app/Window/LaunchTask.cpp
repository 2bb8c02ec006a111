#include "app/Window/LaunchTask.h"

#include "app/Window/ContentView.h"
#include "app/Window/DevSnapshot.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace vexa::app {

LaunchTask::LaunchTask(LaunchOptions options, ContentView& window)
    : QObject(&window), options_(std::move(options)), window_(window) {}

const std::vector<LaunchTask::Step>& LaunchTask::steps() {
    static const std::vector<Step> order = {
        &LaunchTask::workspaceSteps,
        &LaunchTask::snapshotStep,
    };
    return order;
}

void LaunchTask::start() {
    if (running_) return;
    running_ = true;
    runStep(0);
}

void LaunchTask::runStep(size_t index) {
    if (index >= steps().size()) {
        running_ = false;
        emit finished();
        return;
    }
    QPointer<LaunchTask> self(this);
    (this->*steps()[index])([self, index] {
        if (self) self->runStep(index + 1);
    });
}

void LaunchTask::sleep(double seconds, Next next) {
    const double milliseconds = std::clamp(seconds * 1000.0, 0.0, double(std::numeric_limits<int>::max()));
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [timer, next = std::move(next)] {
        timer->deleteLater();
        next();
    });
    timer->start(int(std::lround(milliseconds)));
}

void LaunchTask::workspaceSteps(Next next) {
    if (options_.flag(QStringLiteral("--compare"))) window_.setWorkspace(ContentView::Workspace::compare);
    if (options_.flag(QStringLiteral("--timeline"))) window_.setWorkspace(ContentView::Workspace::timeline);
    if (options_.flag(QStringLiteral("--edit"))) window_.setWorkspace(ContentView::Workspace::edit);
    if (options_.flag(QStringLiteral("--publish"))) window_.setWorkspace(ContentView::Workspace::publish);
    next();
}

void LaunchTask::snapshotStep(Next next) {
    const auto path = options_.value(QStringLiteral("--snapshot"));
    if (!path) return next();
    sleep(options_.snapshotDelay(), [this, path = *path, next = std::move(next)] {
        DevSnapshot::write(path);
        if (options_.flag(QStringLiteral("--quit")))
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        next();
    });
}

} // namespace vexa::app
