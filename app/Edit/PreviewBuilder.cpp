/*
 * Runs preview builds on the global thread pool and reports the newest one on the owner's side.
 * run() and forget() each raise the generation and stop the previous token; start() and finish()
 * compare generations, so a late timer or result of an older run has no effect. A result travels
 * from the worker through the mailbox to finish(), which emits the signals.
 */
#include "app/Edit/PreviewBuilder.h"

#include "Core/ErrorText.h"
#include "Core/Job.h"
#include "app/Edit/MainThreadMailbox.h"

#include <QThreadPool>
#include <QTimer>
#include <exception>

namespace vexa::app {

PreviewRuns::PreviewRuns(QObject* parent, int waitMilliseconds)
    : QObject(parent), wait_(new QTimer(this)), waitMilliseconds_(waitMilliseconds),
      mailbox_(MainThreadMailbox::to(this)) {
    wait_->setSingleShot(true);
    connect(wait_, &QTimer::timeout, this, [this] { start(generation_); });
}

PreviewRuns::~PreviewRuns() {
    // A worker may still be running with a bare pointer to this object, so the mailbox it would
    // post to is closed before the object goes.
    mailbox_->close();
    stop_.request_stop();
}

void PreviewRuns::run(Build build) {
    build_ = std::move(build);
    ++generation_;
    stop_.request_stop();
    stop_ = std::stop_source();
    // Until a first build succeeds there is nothing to keep on show, so runs start at once, also
    // after a failure.
    if (hasBuilt_) {
        wait_->start(waitMilliseconds_);
    } else {
        wait_->stop();
        start(generation_);
    }
}

void PreviewRuns::forget() {
    ++generation_;
    stop_.request_stop();
    stop_ = std::stop_source();
    wait_->stop();
    build_ = {};
    hasBuilt_ = false;
    setBuilding(false); // the stopped run will not report
}

void PreviewRuns::start(uint64_t generation) {
    if (generation != generation_ || !build_) return;
    setBuilding(true);
    ++runsStarted_;
    QThreadPool::globalInstance()->start(
        [build = build_, stop = stop_.get_token(), mailbox = mailbox_, self = this, generation] {
            // From here on the code runs on a pool thread: it uses its captured copies and touches
            // the object only inside the posted call.
            std::shared_ptr<const BuiltComposition> composition;
            std::optional<QString> error;
            try {
                composition = std::make_shared<const BuiltComposition>(build(stop));
            } catch (const Cancelled&) {
                return; // stopped only when superseded or torn down: nothing to report
            } catch (...) {
                error = QString::fromStdString(describe(std::current_exception()).value_or("failed"));
            }
            mailbox->post(
                [self, generation, composition, error] { self->finish(generation, composition, error); });
        });
}

void PreviewRuns::finish(uint64_t generation, std::shared_ptr<const BuiltComposition> composition,
                         std::optional<QString> error) {
    if (generation != generation_) return; // superseded: ends silently
    if (error) {
        error_ = error;
        emit errorChanged();
        setBuilding(false);
        return;
    }
    hasBuilt_ = true;
    // The composition goes out before an old error is cleared and before building ends.
    emit built(composition);
    if (error_) {
        error_.reset();
        emit errorChanged();
    }
    setBuilding(false);
}

void PreviewRuns::setBuilding(bool building) {
    if (building == building_) return;
    building_ = building;
    emit buildingChanged(building_);
}

} // namespace vexa::app
