/*
 * Runs composition builds so that only the newest one counts. Every run() or forget() raises
 * generation_ and stops the running task; each run carries its number, and start() and finish()
 * drop one whose number is no longer current. A successful finish() sets hasBuilt_, which makes
 * later runs wait on the timer first.
 */
#include "app/Preview/PreviewBuilder.h"

#include <QTimer>

namespace vexa::app {

PreviewRuns::PreviewRuns(QObject* parent, int waitMilliseconds)
    : QObject(parent), wait_(new QTimer(this)), waitMilliseconds_(waitMilliseconds) {
    wait_->setSingleShot(true);
    connect(wait_, &QTimer::timeout, this, [this] { start(generation_); });
}

bool PreviewRuns::idle() const {
    return !building_ && !wait_->isActive();
}

void PreviewRuns::run(Build build) {
    build_ = std::move(build);
    ++generation_;
    run_.stop();
    if (hasBuilt_) {
        // Starting an active timer restarts its wait: with 200 ms, changes at 0, 100 and 150 ms
        // give one build at 350 ms.
        wait_->start(waitMilliseconds_);
    } else {
        wait_->stop();
        start(generation_);
    }
}

void PreviewRuns::forget() {
    ++generation_;
    run_.stop();
    wait_->stop();
    build_ = {};
    hasBuilt_ = false;
    setBuilding(false); // the stopped run will not report
}

void PreviewRuns::start(uint64_t generation) {
    if (generation != generation_ || !build_) return;
    setBuilding(true);
    ++runsStarted_;
    // The task holds its own copy of the build, so run() may replace build_ meanwhile.
    run_ = runTask(
        this,
        [build = build_](std::stop_token stop) {
            return std::make_shared<const BuiltComposition>(build(stop));
        },
        [this, generation](TaskOutcome<std::shared_ptr<const BuiltComposition>> outcome) {
            // Stopped only when superseded or torn down: nothing to report.
            if (outcome.cancelled) return;
            finish(generation, outcome.value.value_or(nullptr),
                   outcome.value ? std::nullopt : std::optional<QString>(outcome.error));
        });
}

void PreviewRuns::finish(uint64_t generation, std::shared_ptr<const BuiltComposition> composition,
                         std::optional<QString> error) {
    if (generation != generation_) return; // superseded: ends silently
    // A failure leaves hasBuilt_ as it was, so after a failed first build the next run still
    // starts without waiting.
    if (error) {
        error_ = error;
        emit errorChanged();
        setBuilding(false);
        return;
    }
    // Set before the signal, so a run asked for by a slot of built() waits on the timer; started
    // at once, its building state would be cleared by setBuilding(false) below.
    hasBuilt_ = true;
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
