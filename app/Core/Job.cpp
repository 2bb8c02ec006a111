/*
 * Holds the running state of one job and announces its changes. Reports change it only while it
 * runs and no stop was requested. The three ways to end it go through one closing step, which
 * fixes the time it ran.
 */
#include "app/Core/Job.h"

namespace vexa::app {

Job::Job(Kind kind, QString title, QString source, QObject* parent)
    : QObject(parent), kind_(kind), title_(std::move(title)), source_(std::move(source)) {
    started_.start();
}

void Job::cancel() {
    if (!isRunning()) return;
    // The state stays running after this: the job becomes cancelled in endCancelled, once its work
    // has come back.
    task_.stop();
    // Nothing more is shown of this run; the work removes what it wrote.
    progress_.reset();
    step_.reset();
    emit changed();
}

void Job::setProgress(double fraction) {
    if (!isRunning() || task_.stopRequested()) return;
    progress_ = fraction;
    emit changed();
}

void Job::setStep(JobStep step) {
    if (!isRunning() || task_.stopRequested() || step_ == step) return;
    step_ = std::move(step);
    emit changed();
}

void Job::succeed(QString result) {
    result_ = std::move(result);
    progress_ = 1.0;
    end(State::succeeded);
}

void Job::fail(QString error) {
    error_ = std::move(error);
    progress_.reset();
    end(State::failed);
}

void Job::endCancelled() {
    progress_.reset();
    end(State::cancelled);
}

double Job::elapsed() const {
    return ranFor_.value_or(static_cast<double>(started_.elapsed()) / 1000);
}

void Job::end(State state) {
    if (!isRunning()) return;
    // Freezes elapsed(), which prefers ranFor_ to the timer that goes on counting.
    ranFor_ = elapsed();
    state_ = state;
    step_.reset();
    emit changed();
    emit finished();
}

} // namespace vexa::app
