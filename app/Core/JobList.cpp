/*
 * Starts jobs on the long-job pool, keeps them in starting order and passes their changes on to
 * the views. An export and plain work are both wrapped until they fit the stepped start, so one
 * place creates, lists, runs and ends a job. The work runs in the task, while its outcome comes
 * back to the job here and decides how it ended.
 */
#include "app/Core/JobList.h"

#include <algorithm>

namespace vexa::app {

JobList::JobList(QObject* parent) : QObject(parent) {}

Job* JobList::startExport(ExportRun run) {
    auto exported = std::move(run.exported);
    QString title = run.title;
    QString source = run.source;
    // Copied out first, because `run` is moved into the work below and the preset's id is needed
    // after that.
    const std::string presetID = run.preset.id;
    Job* job = start(
        Job::Kind::exportMovie, std::move(title), std::move(source),
        [run = std::move(run)](std::stop_token stop, const Progress& progress) {
            return run.perform(stop, progress);
        },
        QStringLiteral("Export failed"), std::move(exported));
    job->setPresetID(presetID);
    return job;
}

Job* JobList::start(Job::Kind kind, QString title, QString source, Work work, QString fallback,
                    std::function<void(const QString&)> succeeded) {
    // The lambda's third parameter makes this call pick the SteppedWork overload; with two
    // parameters it would match this one again and never end.
    return start(
        kind, std::move(title), std::move(source),
        [work = std::move(work)](std::stop_token stop, const Progress& progress, const Steps&) {
            return work(std::move(stop), progress);
        },
        std::move(fallback), std::move(succeeded));
}

Job* JobList::start(Job::Kind kind, QString title, QString source, SteppedWork work, QString fallback,
                    std::function<void(const QString&)> succeeded) {
    auto* job = new Job(kind, std::move(title), std::move(source), this);
    // Listed before its task starts, so the connection made in add is there for the first report.
    add(job);
    // Steps reach the job in the order the work names them, while it lives.
    Steps steps = [channel = ReplyChannel(job), job](JobStep step) {
        channel.post([job, step = std::move(step)]() mutable { job->setStep(std::move(step)); });
    };
    job->attach(runTask(
        job,
        {.pool = TaskPool::longIO,
         .progress = [job](double fraction) { job->setProgress(fraction); },
         .fallback = std::move(fallback)},
        [work = std::move(work), steps = std::move(steps)](std::stop_token stop, const Progress& progress) {
            return work(std::move(stop), progress, steps);
        },
        [this, job, succeeded = std::move(succeeded)](TaskOutcome<QString> outcome) {
            // A job asked to stop ends cancelled, whatever its work still returned.
            if (outcome.value && !job->task_.stopRequested()) {
                job->succeed(*outcome.value);
                // Runs after finished() was emitted, as succeed emits it itself.
                if (succeeded) succeeded(job->result());
            } else if (outcome.cancelled || job->task_.stopRequested()) {
                job->endCancelled();
            } else {
                job->fail(outcome.error);
            }
            emit jobsChanged();
        }));
    return job;
}

void JobList::add(Job* job) {
    // Of a source's ended jobs only the newest is kept: the one its view shows.
    std::erase_if(jobs_, [&](Job* old) {
        if (old->source() != job->source() || old->isRunning()) return false;
        // Deleted from the event loop, so a caller that still holds the old job on the stack can
        // finish with it.
        old->deleteLater();
        return true;
    });
    jobs_.push_back(job);
    connect(job, &Job::changed, this, [this, job] { emit jobChanged(job); });
    emit jobsChanged();
}

Job* JobList::latest(const QString& source) const {
    // Searched from the back, where add puts the newest.
    const auto found =
        std::find_if(jobs_.rbegin(), jobs_.rend(), [&](const Job* job) { return job->source() == source; });
    return found == jobs_.rend() ? nullptr : *found;
}

bool JobList::isBusy() const {
    // A job asked to stop still counts here until its work returns, while running() passes over
    // it.
    return std::any_of(jobs_.begin(), jobs_.end(), [](const Job* job) { return job->isRunning(); });
}

Job* JobList::running(Job::Kind kind) const {
    const auto found = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job* job) {
        return job->kind() == kind && job->isRunning() && !job->cancelRequested();
    });
    return found == jobs_.end() ? nullptr : *found;
}

void JobList::cancelAll() {
    for (Job* job : jobs_)
        job->cancel();
}

} // namespace vexa::app
