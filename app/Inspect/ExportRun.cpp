#include "app/Inspect/ExportRun.h"

#include "Core/ErrorText.h"
#include "Core/Job.h"
#include "app/Inspect/ExportFileName.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <optional>

namespace vexa::app {

// What the worker shares with the main thread. The worker writes the outcome
// before it queues the end report; the main thread reads it only there.
// Reports go through the application object, which outlives every run, and
// find the run through a guarded pointer checked on the main thread.
struct ExportRun::Job {
    enum class Outcome { succeeded, failed, cancelled };
    std::stop_source stop;
    Outcome outcome = Outcome::cancelled;
    QString message;
    QString path;
};

namespace {

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

} // namespace

ExportRun::ExportRun(Make make, Write write, QObject* parent)
    : QObject(parent), make_(std::move(make)),
      write_(write ? std::move(write) : Write(&Exporter::exportMovie)) {}

ExportRun::~ExportRun() {
    if (running_) running_->stop.request_stop();
}

void ExportRun::start(const ExportPreset& preset, const std::filesystem::path& folder, const QString& stem) {
    if (running_) return;
    auto job = std::make_shared<Job>();
    running_ = job;
    QPointer<ExportRun> self(this);
    QThreadPool::globalInstance()->start([job, self, make = make_, write = write_, preset, folder, stem] {
        const std::stop_token stop = job->stop.get_token();
        std::optional<std::filesystem::path> working;
        // The library's reporter thins the calls out and keeps them in order.
        const Progress progress = [self, job](double fraction) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, job, fraction] {
                    if (self && self->running_ == job && !job->stop.stop_requested())
                        emit self->progressed(fraction);
                },
                Qt::QueuedConnection);
        };
        try {
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            const BuiltComposition built = make(preset, stop);
            throwIfStopped(stop);
            working = ExportFileName::workingPath(folder, stem);
            write(built, preset, *working, stop, progress);
            throwIfStopped(stop);
            job->path = QString::fromStdString(ExportFileName::claim(*working, folder, stem).string());
            working.reset();
            job->outcome = Job::Outcome::succeeded;
        } catch (const Cancelled&) {
            if (working) removeQuietly(*working);
            job->outcome = Job::Outcome::cancelled;
        } catch (...) {
            if (working) removeQuietly(*working);
            // A builder stopped by the token may throw anything; the user asked for it.
            job->outcome = stop.stop_requested() ? Job::Outcome::cancelled : Job::Outcome::failed;
            job->message =
                QString::fromStdString(describe(std::current_exception()).value_or("Export failed"));
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, job] {
                if (self) self->finish(job);
            },
            Qt::QueuedConnection);
    });
}

void ExportRun::cancel() {
    if (running_) running_->stop.request_stop();
}

void ExportRun::finish(const std::shared_ptr<Job>& job) {
    if (running_ != job) return;
    running_.reset();
    switch (job->outcome) {
    case Job::Outcome::succeeded:
        emit succeeded(job->path);
        break;
    case Job::Outcome::failed:
        emit failed(job->message);
        break;
    case Job::Outcome::cancelled:
        emit cancelled();
        break;
    }
}

} // namespace vexa::app
