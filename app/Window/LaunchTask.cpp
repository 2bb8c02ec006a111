#include "app/Window/LaunchTask.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Window/ContentView.h"
#include "app/Window/ProjectFile.h"
#include "platform/format/AtomicFile.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <cstdio>

namespace vexa::app {

namespace {

// A path value taken against the working directory when relative.
QString pathValue(const QString& value) {
    return QFileInfo(value).absoluteFilePath();
}

} // namespace

LaunchTask::LaunchTask(LaunchOptions options, ContentView& window)
    : QObject(&window), options_(std::move(options)), window_(window) {}

AppModel& LaunchTask::model() const {
    return window_.model();
}

const std::vector<LaunchTask::Step>& LaunchTask::steps() {
    static const std::vector<Step> order = {
        &LaunchTask::importStep,     &LaunchTask::openStep,      &LaunchTask::musicStep,
        &LaunchTask::overlayStep,    &LaunchTask::cutOnStep,     &LaunchTask::lanesStep,
        &LaunchTask::inspectorStep,  &LaunchTask::lookStep,      &LaunchTask::beforeAfterStep,
        &LaunchTask::selectRideStep, &LaunchTask::dumpRidesStep, &LaunchTask::alignDataStep,
        &LaunchTask::settingsStep,   &LaunchTask::workspaceStep, &LaunchTask::publishStep,
        &LaunchTask::saveAsStep,     &LaunchTask::snapshotStep,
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

void LaunchTask::importStep(Next next) {
    const auto paths = options_.importPaths();
    if (!paths) return next();
    PathList urls;
    for (const QString& path : *paths)
        urls.append(pathValue(path));
    auto import = [this, urls = std::move(urls), next = std::move(next)]() mutable {
        model().importURLs(std::move(urls), true, std::move(next));
    };
    if (options_.flag(QStringLiteral("--import-later")))
        sleep(3, std::move(import));
    else
        import();
}

void LaunchTask::openStep(Next next) {
    const auto path = options_.value(QStringLiteral("--open"));
    if (!path) return next();
    window_.openProject(pathValue(*path), std::move(next));
}

void LaunchTask::musicStep(Next next) {
    const auto path = options_.value(QStringLiteral("--music"));
    if (!path) return next();
    model().setMusic(pathValue(*path), false, std::move(next));
}

void LaunchTask::saveAsStep(Next next) {
    const auto path = options_.value(QStringLiteral("--save-as"));
    if (!path) return next();
    const std::filesystem::path file = pathValue(*path).toStdString();
    try {
        format::writeFileAtomically(file, model().makeDocument(true).encoded());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "save-as: %s\n", error.what());
        std::fflush(stderr);
    }
    next();
}

} // namespace vexa::app
