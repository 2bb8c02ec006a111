#include "app/Window/LaunchTask.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/Task.h"
#include "app/Files/PhotosCopies.h"
#include "app/Files/ProjectFiles.h"
#include "app/Files/ReceivedMedia.h"
#include "app/Window/ContentView.h"
#include "app/Window/MainThreadWatch.h"
#include "app/Window/ProjectFile.h"
#include "app/Window/ReportLine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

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
    // The order of the steps, whatever the order of the arguments.
    static const std::vector<Step> order = {
        &LaunchTask::newProjectStep,     // --new-project NAME
        &LaunchTask::importStep,         // --import PATHS [--import-later]
        &LaunchTask::openStep,           // --open FILE
        &LaunchTask::copyMediaStep,      // --copy-media
        &LaunchTask::newPostsStep,       // --new-posts PLATFORMS
        &LaunchTask::renderPostStep,     // --render-post
        &LaunchTask::importAsPhotosStep, // --import-as-photos FILE
        &LaunchTask::musicStep,          // --music FILE
        &LaunchTask::overlayStep,        // --logo, --sport, --ftp, --max-hr
        &LaunchTask::cutOnStep,          // --cut-on
        &LaunchTask::lanesStep,          // --lanes
        &LaunchTask::inspectorStep,      // --inspector
        &LaunchTask::lookStep,           // --look
        &LaunchTask::beforeAfterStep,    // --before-after
        &LaunchTask::selectRideStep,     // --select-ride NAME
        &LaunchTask::compareRidesStep,   // --compare-rides NAME_A,NAME_B
        &LaunchTask::testAutoStep,       // --test-auto
        &LaunchTask::testPlaceStep,      // --test-place auto|SECONDS
        &LaunchTask::dumpRidesStep,      // --dump-rides
        &LaunchTask::alignDataStep,      // --align-data
        &LaunchTask::analyzeEngineStep,  // --analyze-engine[=BIKE FILE]
        &LaunchTask::engineSheetStep,    // --engine-sheet
        &LaunchTask::settingsStep,       // --settings
        &LaunchTask::workspaceStep,      // --compare, --timeline, --edit
        &LaunchTask::compareReportStep,  // --report-compare
        &LaunchTask::timelineReportStep, // --report-timeline
        &LaunchTask::publishStep,        // --publish
        &LaunchTask::selectPostStep,     // --select-post PLATFORM
        &LaunchTask::dumpPostsStep,      // --dump-posts
        &LaunchTask::saveStep,           // --save
        &LaunchTask::saveAsStep,         // --save-as FILE
        &LaunchTask::snapshotStep,       // --snapshot FILE [--snapshot-delay S] [--quit]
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

void LaunchTask::newProjectStep(Next next) {
    const auto name = options_.value(QStringLiteral("--new-project"));
    if (!name) return next();
    // A project of that name already there is never replaced: the new one
    // takes the next free name.
    const std::filesystem::path file = freeProjectFile(model().settings().projectsFolder().toStdString(),
                                                       AppSettings::safeName(*name).toStdString());
    ProjectFiles::of(model()).saveProject(QString::fromStdString(file.string()), [next](bool) { next(); });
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
    // The open ends in a turn that makes the workspace it chose; the steps
    // after it (another workspace, a save) come in a turn of their own, as a
    // person's next command would. A timer rather than a posted call: the
    // loop paints and takes its other timers in between.
    window_.openProject(pathValue(*path),
                        [this, next = std::move(next)] { QTimer::singleShot(1, this, next); });
}

void LaunchTask::copyMediaStep(Next next) {
    if (!options_.flag(QStringLiteral("--copy-media"))) return next();
    ProjectFiles::of(model()).copyMediaIntoProject(std::move(next));
}

void LaunchTask::importAsPhotosStep(Next next) {
    const auto path = options_.value(QStringLiteral("--import-as-photos"));
    if (!path) return next();
    // A file the project has no room for is not kept among the copies either.
    ImportLeftOut leftOut;
    if (admittedPicks(model(), {pathValue(*path)}, leftOut).isEmpty())
        return model().importURLs({}, true, std::move(next), leftOut);
    QString kept;
    try {
        kept = PhotosCopies::keep(pathValue(*path), true);
    } catch (const std::exception& error) {
        model().setErrorMessage(PhotosCopies::failurePrefix() + QString::fromStdString(error.what()),
                                ErrorHeading::import);
        return next();
    }
    model().importURLs({kept}, true, std::move(next));
}

void LaunchTask::musicStep(Next next) {
    const auto path = options_.value(QStringLiteral("--music"));
    if (!path) return next();
    model().setMusic(pathValue(*path), false, std::move(next));
}

void LaunchTask::saveStep(Next next) {
    if (!options_.flag(QStringLiteral("--save"))) return next();
    if (!model().projectURL()) {
        std::fprintf(stderr, "save: the project has no file\n");
        std::fflush(stderr);
        return next();
    }
    // The longest block until now is the open's; the one reported on quit is the
    // save's. The peak memory until now is the open's, to weigh the save's against.
    if (auto* watch = qApp->findChild<MainThreadWatch*>()) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        printReport(QStringLiteral("MAIN THREAD before saving longest block=%1 ms, peak resident=%2 MB")
                        .arg(watch->restart())
                        .arg(usage.ru_maxrss / 1024)); // kilobytes on Linux
    }
    ProjectFiles::of(model()).saveProject(*model().projectURL(), [next](bool saved) {
        if (!saved) {
            std::fprintf(stderr, "save: the project was not written\n");
            std::fflush(stderr);
        }
        next();
    });
}

void LaunchTask::saveAsStep(Next next) {
    const auto path = options_.value(QStringLiteral("--save-as"));
    if (!path) return next();
    const std::filesystem::path file = pathValue(*path).toStdString();
    const auto failed = [](const QString& why) {
        std::fprintf(stderr, "save-as: %s\n", qPrintable(why));
        std::fflush(stderr);
    };
    // The model's state is copied here; the document is made of it, bookmarks
    // and all, off the main thread, as a save makes it.
    DocumentSnapshot snapshot;
    try {
        snapshot = model().documentSnapshot();
    } catch (const std::exception& error) {
        failed(QString::fromStdString(error.what()));
        return next();
    }
    runTask(
        this, [snapshot = std::move(snapshot), file] { snapshot.document(true).write(file); },
        [failed, next](TaskOutcome<void> outcome) {
            if (!outcome.succeeded()) failed(outcome.error);
            next();
        });
}

} // namespace vexa::app
