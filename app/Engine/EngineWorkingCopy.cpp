/*
 * Keeps an editable bike and tuning beside a ride's reading and turns edits into re-tunes. A
 * signal from the ride leads to followReading, which either loads a fresh copy or follows the new
 * reading; loading asks the model for evidence, and the timer starts only once that is at hand. An
 * edit stores its value, stops a re-tune under way, restarts the timer and signals the change.
 * When the timer fires, apply hands the copy to the model.
 */
#include "app/Engine/EngineWorkingCopy.h"

#include "Core/CountCap.h"
#include "Engine/EngineAnalysis.h"
#include "app/Core/AppModel.h"
#include "app/Core/ListLimit.h"
#include "app/Core/RideItem.h"

namespace vexa::app {
namespace {

// A fix refused by a full list of `fixes`.
QString fullText(const QString& fixes) {
    return listLimitText(QStringLiteral("An engine reading"), mostMarks, fixes, 1, QStringLiteral("added"));
}

} // namespace

EngineWorkingCopy::EngineWorkingCopy(AppModel& model, RideItem& item, QObject* parent)
    : QObject(parent), model_(model), item_(&item) {
    // Single shot and restarted by each edit, so a run of quick edits ends in one re-tune after
    // the last of them.
    applyTimer_.setSingleShot(true);
    applyTimer_.setInterval(150);
    connect(&applyTimer_, &QTimer::timeout, this, &EngineWorkingCopy::apply);
    connect(&item, &RideItem::engineChanged, this, &EngineWorkingCopy::followReading);
    // The ride may already carry a reading, for which no signal would come.
    followReading();
}

EngineWorkingCopy::~EngineWorkingCopy() {
    // Leaving the tab right after an edit must not lose it.
    if (applyTimer_.isActive() && item_ && profile_) model_.retune(*item_, *profile_, tuning_);
}

EngineWorkingCopy::LoadKey EngineWorkingCopy::loadKey() const {
    const auto& reading = item_->engine();
    return {item_->id(), reading ? std::optional(reading->profile.id) : std::nullopt};
}

void EngineWorkingCopy::followReading() {
    if (!item_) return;
    const auto& reading = item_->engine();
    // loaded_ starts empty, so the first call loads even for a ride without a reading.
    if (loaded_ != loadKey()) {
        load();
    } else if (seen_ && reading && profile_ == seen_->profile && tuning_ == seen_->tuning) {
        // A copy without edits of its own follows a re-tune another tab sent.
        profile_ = reading->profile;
        tuning_ = reading->tuning;
    }
    // Replaced only after the comparison above, which needs the reading before this one: a copy
    // that still equals it holds no edits of its own.
    seen_ = reading;
    emit changed();
}

void EngineWorkingCopy::load() {
    loaded_ = loadKey();
    const auto& reading = item_->engine();
    ready_ = false;
    profile_ = reading ? std::optional(reading->profile) : std::nullopt;
    tuning_ = reading ? reading->tuning : EngineTuning();
    // Numbers this load, so that the delayed call and the evidence callback of an earlier load
    // find a different count and stop.
    const uint64_t load = ++loads_;
    applyTimer_.stop();
    if (!profile_) return;
    // Asked once the change that brought the reading has ended: a finished
    // reading caches its evidence right after it lands on the ride.
    QTimer::singleShot(0, this, [this, load] {
        if (!item_ || load != loads_ || !profile_) return;
        QPointer<EngineWorkingCopy> self(this);
        model_.evidence(*item_, *profile_, [self, load](std::shared_ptr<const EngineEvidence>) {
            if (!self || !self->item_ || load != self->loads_) return;
            const auto& cached = self->model_.engineEvidence();
            // The cache may hold another ride's evidence by the time this runs, so the id decides.
            self->ready_ = cached && cached->id == self->item_->id();
            // Edits made before the evidence came started no timer; if the copy differs from the
            // reading, their wait begins now.
            self->scheduleApply();
            emit self->changed();
        });
    });
}

void EngineWorkingCopy::setProfile(std::optional<EngineProfile> profile) {
    if (profile == profile_) return;
    profile_ = std::move(profile);
    editsChanged();
    emit changed();
}

void EngineWorkingCopy::setTuning(EngineTuning tuning) {
    if (tuning == tuning_) return;
    tuning_ = std::move(tuning);
    editsChanged();
    emit changed();
}

bool EngineWorkingCopy::setRange(EngineTuningEdits::RangeEnd end, double rpm) {
    if (!profile_) return false;
    auto changed = EngineTuningEdits::withRange(*profile_, end, rpm);
    if (!changed) return false;
    setProfile(std::move(changed));
    return true;
}

QString EngineWorkingCopy::setHidden(double rpmPerMps, bool hidden) {
    // A local copy takes the edit, so a refused line leaves tuning_ as it was.
    EngineTuning tuning = tuning_;
    if (!EngineTuningEdits::setHidden(tuning, rpmPerMps, hidden))
        return listLimitText(QStringLiteral("An engine reading"), mostFew,
                             QStringLiteral("hidden gear lines"), 1, QStringLiteral("hidden"));
    setTuning(std::move(tuning));
    return {};
}

void EngineWorkingCopy::restoreDefaults() {
    // Both fields are set directly rather than through the setters, so one reset gives one signal
    // and one start of the timer.
    tuning_ = EngineTuningEdits::restoredSettings(tuning_);
    if (profile_) profile_ = EngineTuningEdits::restoredRange(*profile_, model_.bikeChoices());
    editsChanged();
    emit changed();
}

QString EngineWorkingCopy::addPin(double time, double rpm) {
    if (!EngineTuningEdits::canPin(rpm)) return {};
    if (tuning_.pins.size() >= mostMarks) return fullText(QStringLiteral("pins"));
    EngineTuning tuning = tuning_;
    // The new id is what remove later finds the pin by; the time is not compared with the other
    // pins, so two may share it.
    tuning.pins.push_back({UUID::random(), time, rpm});
    setTuning(std::move(tuning));
    return {};
}

QString EngineWorkingCopy::addSpan(std::optional<int64_t> gear) {
    if (!item_) return {};
    if (tuning_.spans.size() >= mostMarks) return fullText(QStringLiteral("spans"));
    EngineTuning tuning = tuning_;
    tuning.spans.push_back(EngineTuning::Span::make(item_->clipStart(), item_->clipEnd(), gear));
    setTuning(std::move(tuning));
    return {};
}

void EngineWorkingCopy::remove(const UUID& id) {
    // The id may be a pin's or a span's, so both lists are searched. An unknown id leaves the
    // tuning equal, and setTuning then returns without a re-tune.
    EngineTuning tuning = tuning_;
    std::erase_if(tuning.pins, [&](const EngineTuning::Pin& pin) { return pin.id == id; });
    std::erase_if(tuning.spans, [&](const EngineTuning::Span& span) { return span.id == id; });
    setTuning(std::move(tuning));
}

void EngineWorkingCopy::editsChanged() {
    // A newer edit replaces the wait and drops a re-tune still under way.
    if (item_) model_.stopRetune(*item_);
    scheduleApply();
}

void EngineWorkingCopy::scheduleApply() {
    // Stopped before the checks, so an edit that brings the copy back to the reading's values also
    // cancels the wait of the edit before it.
    applyTimer_.stop();
    const auto& reading = item_ ? item_->engine() : nullptr;
    if (!ready_ || !profile_ || !reading) return;
    if (*profile_ == reading->profile && tuning_ == reading->tuning) return;
    applyTimer_.start();
}

void EngineWorkingCopy::apply() {
    if (!item_ || !profile_) return;
    // A count rather than a flag: with two re-tunes outstanding, the end of one must not report
    // the copy as idle.
    ++working_;
    emit changed();
    QPointer<EngineWorkingCopy> self(this);
    model_.retune(*item_, *profile_, tuning_, [self] {
        // The re-tune can outlast the copy, so the guarded pointer is checked before the count is
        // touched.
        if (!self) return;
        --self->working_;
        emit self->changed();
    });
}

} // namespace vexa::app
