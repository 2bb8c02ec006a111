#pragma once

#include "app/Core/ExportRun.h"
#include "app/Core/Job.h"

#include <QObject>
#include <QString>
#include <functional>
#include <stop_token>
#include <vector>

namespace vexa::app {

// The long jobs of the application, owned by the model: each job's run, its
// progress, result and error outlive the views that started or show them. A
// view finds its job again by its source; of the jobs a source started, the
// newest stays listed after it ended, older ended ones are let go.
class JobList : public QObject {
    Q_OBJECT

  public:
    explicit JobList(QObject* parent = nullptr);

    // Runs `run` as an export job on the long-job pool.
    Job* startExport(ExportRun run);
    // Runs `work` (stop, progress -> the file it made, or nothing) as a job of
    // `kind`; the error text of a failure falls back to `fallback`.
    using Work = std::function<QString(std::stop_token, const Progress&)>;
    Job* start(Job::Kind kind, QString title, QString source, Work work, QString fallback,
               std::function<void(const QString&)> succeeded = {});
    // The same for work of several parts, which names the part it reaches
    // through `steps` (from its own thread).
    using Steps = std::function<void(JobStep)>;
    using SteppedWork = std::function<QString(std::stop_token, const Progress&, const Steps&)>;
    Job* start(Job::Kind kind, QString title, QString source, SteppedWork work, QString fallback,
               std::function<void(const QString&)> succeeded = {});

    const std::vector<Job*>& jobs() const { return jobs_; }
    // The newest job `source` started, running or ended; none when it started none.
    Job* latest(const QString& source) const;
    bool isBusy() const;
    // The oldest job of `kind` that runs and was not asked to stop.
    Job* running(Job::Kind kind) const;
    // Asks every running job to stop (quitting, a new project's reset).
    void cancelAll();

  signals:
    // A job was added, or one ended.
    void jobsChanged();
    // A job's progress, step or state changed.
    void jobChanged(Job* job);

  private:
    void add(Job* job);

    std::vector<Job*> jobs_;
};

} // namespace vexa::app
