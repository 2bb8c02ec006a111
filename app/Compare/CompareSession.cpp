/*
 * Turns bursts of model changes into at most one alignment and one preview build at a time. Model
 * and ride signals meet in scheduleRefresh, and refresh then checks GPS, compares the alignment
 * key and asks for a build. A changed alignment key starts a wait, then a background task, whose
 * outcome comes back through finishAlignment and leads to the build. Run numbers and keys decide
 * which results still count, so alignRun_ has to grow whenever a run is dropped. Nothing is
 * refreshed while the session is inactive.
 */
#include "app/Compare/CompareSession.h"

#include "app/Preview/PreviewSize.h"

#include <QTimer>

namespace vexa::app::compare {

namespace {

bool hasGPS(const RideItem& item) {
    // Without a loaded ride this is a null pointer, so the ride counts as having no GPS.
    const auto& series = item.ride() ? item.ride()->series() : nullptr;
    return series && series->isValid();
}

} // namespace

CompareSession::CompareSession(AppModel& model, Preview& preview, QObject* parent, Align align,
                               Compose compose, int alignWaitMilliseconds)
    : QObject(parent), model_(model), preview_(preview), align_(std::move(align)),
      compose_(std::move(compose)), alignWaitMilliseconds_(alignWaitMilliseconds) {
    // The default job is made from the model at the moment startAlignment calls this, not when the
    // session is built.
    if (!align_) align_ = [&model] { return model.compareAlignment(); };
    if (!compose_)
        compose_ = [](const CompositionFactory::CompareRequest& request, std::stop_token stop) {
            return CompositionFactory::compare(request, stop);
        };
    refreshTimer_ = new QTimer(this);
    // Single shot with a zero wait: changes made in one turn of the event loop end in one refresh.
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &CompareSession::refresh);
    alignWait_ = new QTimer(this);
    alignWait_->setSingleShot(true);
    connect(alignWait_, &QTimer::timeout, this, &CompareSession::startAlignment);
    connect(&preview_, &PreviewWorkspace::installed, this, [this] {
        // Remembers which key the player's composition was built for; requestBuild compares
        // against it to decide whether a restyle is enough.
        shownKey_ = builder().key();
        emit changed();
    });
    connect(&preview_.runs(), &PreviewRuns::buildingChanged, this, &CompareSession::changed);
    connect(&preview_.runs(), &PreviewRuns::errorChanged, this, &CompareSession::changed);
    connectModel();
    connectItems();
}

CompareSession::~CompareSession() {
    // Stops the task before the members it reports to are destroyed.
    alignTask_.stop();
}

bool CompareSession::previewBuilding() const {
    if (aligning_) return true;
    // A composition already in the player stays visible during a rebuild, so only the first build,
    // or one after clearPreview, counts as building here.
    if (built()) return false;
    return alignment_.has_value();
}

bool CompareSession::isSettled() const {
    return !refreshTimer_->isActive() && !alignWait_->isActive() && !aligning_ && builder().idle();
}

std::optional<QString> CompareSession::previewError() const {
    return alignError_ ? alignError_ : buildError();
}

void CompareSession::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        refresh();
        return;
    }
    preview_.pause();
    refreshTimer_->stop();
    // What was cut short runs again when the workspace is back on screen.
    if (alignWait_->isActive() || aligning_) alignKey_.reset();
    alignWait_->stop();
    alignTask_.stop();
    // An outcome already on its way carries the old number and is ignored when it arrives.
    ++alignRun_;
    setAligning(false);
    checkedPair_.reset();
}

void CompareSession::setPreviewShown(bool shown) {
    if (shown == previewShown_) return;
    previewShown_ = shown;
    if (shown) scheduleRefresh();
}

void CompareSession::connectModel() {
    for (auto signal :
         {&AppModel::compareAIDChanged, &AppModel::compareBIDChanged, &AppModel::compareSyncChanged,
          &AppModel::syncMarksByPairChanged, &AppModel::compareModeChanged, &AppModel::compareLayoutChanged,
          &AppModel::compareAudioChanged, &AppModel::nameAChanged, &AppModel::nameBChanged,
          &AppModel::overlayChanged, &AppModel::presetIDChanged, &AppModel::lookChanged})
        connect(&model_, signal, this, &CompareSession::scheduleRefresh);
    connect(&model_, &AppModel::ridesChanged, this, [this] {
        // The list of rides is new, so the connections are remade before the refresh that follows
        // from it.
        connectItems();
        scheduleRefresh();
    });
}

void CompareSession::connectItems() {
    // Old connections go first; otherwise a ride that stays in the list would be connected once
    // more after every change.
    for (const auto& connection : itemConnections_)
        disconnect(connection);
    itemConnections_.clear();
    for (RideItem* ride : model_.rides())
        for (auto signal : {&RideItem::rideChanged, &RideItem::clipStartChanged, &RideItem::clipEndChanged,
                            &RideItem::adjustChanged, &RideItem::sensorsLoadingChanged})
            itemConnections_.append(connect(ride, signal, this, &CompareSession::scheduleRefresh));
}

void CompareSession::scheduleRefresh() {
    if (active_ && !refreshTimer_->isActive()) refreshTimer_->start(0);
}

void CompareSession::refresh() {
    if (!active_) return;
    // This comes first because it may switch the model to manual sync, and realign must compute
    // its key from the result.
    checkGPS();
    realign();
    requestBuild();
}

void CompareSession::checkGPS() {
    const auto pair = std::pair{model_.compareAID(), model_.compareBID()};
    if (checkedPair_ == pair) return;
    // Stored before the sync method is touched, so each pair is checked once and a method picked
    // afterwards for the same pair is not overruled by the next refresh.
    checkedPair_ = pair;
    const RideItem* a = model_.item(pair.first);
    const RideItem* b = model_.item(pair.second);
    if (!a || !b || (hasGPS(*a) && hasGPS(*b))) return;
    // A ride without GPS can only be lined up by marks.
    model_.setCompareSync(RideAlignment::Method::manual);
}

void CompareSession::realign() {
    const AlignKey key = alignKey(model_);
    if (alignKey_ == key) return;
    alignKey_ = key;
    alignWait_->stop();
    alignTask_.stop();
    ++alignRun_;
    const RideItem* a = model_.item(key.a);
    const RideItem* b = model_.item(key.b);
    if (!a || !b || a->id() == b->id()) {
        // No pair: nothing to wait for; the last composition stays in the player.
        setAligning(false);
        // Signals only when something was really cleared, so repeated refreshes without a pair
        // stay quiet.
        if (alignment_ || alignError_) {
            alignment_.reset();
            alignError_.reset();
            emit changed();
        }
        return;
    }
    // Starting a running timer restarts it, so a dragged section edge aligns only after it has
    // rested for the whole wait.
    alignWait_->start(alignWaitMilliseconds_);
}

void CompareSession::startAlignment() {
    const AppModel::AlignmentJob job = align_();
    if (!job) {
        // Manual sync without marks: nothing to show.
        alignment_.reset();
        alignError_.reset();
        clearPreview();
        setAligning(false);
        emit changed();
        return;
    }
    setAligning(true);
    const uint64_t run = ++alignRun_;
    alignTask_ = runTask(
        this, [job](std::stop_token stop) { return job(stop); },
        [this, run](TaskOutcome<RideAlignment> outcome) {
            // With run 5 started after run 4, an outcome of run 4 finds alignRun_ at 5 and is
            // dropped.
            if (run == alignRun_) finishAlignment(std::move(outcome));
        });
}

void CompareSession::finishAlignment(TaskOutcome<RideAlignment> outcome) {
    // A cancelled run keeps the earlier alignment and error as they are.
    if (outcome.cancelled) {
        setAligning(false);
        return;
    }
    if (outcome.value) {
        alignment_ = std::move(outcome.value);
        // Makes the next build key differ from the last, even when the other inputs are equal.
        ++revision_;
        alignError_.reset();
    } else {
        alignment_.reset();
        alignError_ = outcome.error;
        clearPreview();
    }
    // Set directly instead of through setAligning, so listeners get one signal with flag and
    // result together. It must be false before requestBuild, which returns while aligning.
    aligning_ = false;
    emit changed();
    requestBuild();
}

void CompareSession::setAligning(bool aligning) {
    if (aligning == aligning_) return;
    aligning_ = aligning;
    emit changed();
}

void CompareSession::requestBuild() {
    // A build with an alignment about to be replaced would be thrown away.
    if (!previewShown_ || !alignment_ || alignWait_->isActive() || aligning_) return;
    const CompareBuildKey key = buildKey(model_, alignment_, revision_);
    // The builder already has this key, so asking again would only repeat the same work.
    if (builder().key() && *builder().key() == key) return;
    const auto recipe = model_.compareRecipe(*alignment_);
    if (!recipe) return;
    // While sensor data is awaited no build is asked for; the rides' sensorsLoadingChanged signal
    // leads to another refresh.
    if (preview_.awaitSensors(model_.overlay().needsMotion(),
                              {model_.item(model_.compareAID()), model_.item(model_.compareBID())}))
        return;
    const ExportPreset preset = previewPreset(model_.presetID());
    const QSize size = previewRenderSize(preset.width, preset.height);
    auto request =
        recipe->request(preset, {static_cast<double>(size.width()), static_cast<double>(size.height())});
    // A new name or widget only redraws the overlay over the tracks the player already has.
    if (shownKey_ && built() && onlyRestyles(*shownKey_, key)) request.restyle = built();
    // The job holds copies of the composer and the request, so it reads neither the session nor
    // the model while it runs.
    preview_.request(key,
                     [compose = compose_, request](std::stop_token stop) { return compose(request, stop); });
}

void CompareSession::clearPreview() {
    // Without a shown key the next build cannot be taken for a mere restyle.
    shownKey_.reset();
    preview_.clear();
}

} // namespace vexa::app::compare
