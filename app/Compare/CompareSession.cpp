#include "app/Compare/CompareSession.h"

#include "app/Compare/CompareInputs.h"
#include "app/Edit/PreviewPlayer.h"
#include "app/Edit/PreviewSize.h"
#include "app/Timeline/TimelinePlayback.h"

#include <QTimer>

namespace vexa::app::compare {

namespace {

constexpr int alignWaitMilliseconds = 150;
constexpr int buildWaitMilliseconds = 200;

bool hasGPS(const RideItem& item) {
    const auto& series = item.ride() ? item.ride()->series() : nullptr;
    return series && series->isValid();
}

} // namespace

CompareSession::CompareSession(AppModel& model, PreviewPlayer& player, QObject* parent, Align align,
                               Compose compose)
    : QObject(parent), model_(model), player_(player), align_(std::move(align)),
      compose_(std::move(compose)) {
    if (!align_) align_ = [&model] { return model.compareAlignment(); };
    if (!compose_)
        compose_ = [](const CompositionFactory::CompareRequest& request, std::stop_token stop) {
            return CompositionFactory::compare(request, stop);
        };
    builder_ = new PreviewBuilder<BuildKey>(this, buildWaitMilliseconds);
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &CompareSession::refresh);
    alignWait_ = new QTimer(this);
    alignWait_->setSingleShot(true);
    connect(alignWait_, &QTimer::timeout, this, &CompareSession::startAlignment);
    connect(builder_, &PreviewRuns::built, this, &CompareSession::install);
    connect(builder_, &PreviewRuns::buildingChanged, this, &CompareSession::changed);
    connect(builder_, &PreviewRuns::errorChanged, this, &CompareSession::changed);
    connectModel();
    connectItems();
}

CompareSession::~CompareSession() {
    alignTask_.stop();
}

bool CompareSession::previewBuilding() const {
    if (aligning_) return true;
    if (built_) return false;
    return alignment_.has_value();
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
    player_.pause();
    refreshTimer_->stop();
    // What was cut short runs again when the workspace is back on screen.
    if (alignWait_->isActive() || aligning_) alignKey_.reset();
    alignWait_->stop();
    alignTask_.stop();
    ++alignRun_;
    setAligning(false);
    checkedPair_.reset();
}

void CompareSession::connectModel() {
    for (auto signal :
         {&AppModel::compareAIDChanged, &AppModel::compareBIDChanged, &AppModel::compareSyncChanged,
          &AppModel::syncMarksByPairChanged, &AppModel::compareModeChanged, &AppModel::compareLayoutChanged,
          &AppModel::compareAudioChanged, &AppModel::nameAChanged, &AppModel::nameBChanged,
          &AppModel::overlayChanged, &AppModel::presetIDChanged, &AppModel::lookChanged})
        connect(&model_, signal, this, &CompareSession::scheduleRefresh);
    connect(&model_, &AppModel::ridesChanged, this, [this] {
        connectItems();
        scheduleRefresh();
    });
}

void CompareSession::connectItems() {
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
    checkGPS();
    realign();
    requestBuild();
}

void CompareSession::checkGPS() {
    const auto pair = std::pair{model_.compareAID(), model_.compareBID()};
    if (checkedPair_ == pair) return;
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
        if (alignment_ || alignError_) {
            alignment_.reset();
            alignError_.reset();
            emit changed();
        }
        return;
    }
    alignWait_->start(alignWaitMilliseconds);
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
            if (run == alignRun_) finishAlignment(std::move(outcome));
        });
}

void CompareSession::finishAlignment(TaskOutcome<RideAlignment> outcome) {
    if (outcome.cancelled) {
        setAligning(false);
        return;
    }
    if (outcome.value) {
        alignment_ = std::move(outcome.value);
        ++revision_;
        alignError_.reset();
    } else {
        alignment_.reset();
        alignError_ = outcome.error;
        clearPreview();
    }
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
    if (!alignment_) return;
    const BuildKey key = buildKey(model_, alignment_, revision_);
    if (builder_->key() && *builder_->key() == key) return;
    const auto inputs = compareInputs(model_, *alignment_);
    if (!inputs) return;
    // Overlays that show motion need both rides' sensor data; a load that ends
    // derives the ride again, which changes the key and brings us back here.
    if (model_.overlay().needsMotion()) {
        bool waiting = false;
        for (RideItem* ride : {model_.item(model_.compareAID()), model_.item(model_.compareBID())}) {
            ride->loadSensors();
            waiting = waiting || ride->sensorsLoading();
        }
        if (waiting) return;
    }
    const ExportPreset preset = previewPreset(model_.presetID());
    const QSize size = previewRenderSize(preset.width, preset.height);
    const auto request = compareRequest(
        *inputs, preset, {static_cast<double>(size.width()), static_cast<double>(size.height())});
    builder_->request(key,
                      [compose = compose_, request](std::stop_token stop) { return compose(request, stop); });
}

void CompareSession::install(std::shared_ptr<const BuiltComposition> composition) {
    if (!composition || !composition->composition) return;
    const double target = timeline::resumeTime(built_ != nullptr, player_.player().currentTime().seconds(),
                                               composition->duration);
    player_.seek(target, player_.replaceItemKeepingRate(
                             std::make_shared<media::PlayerItem>(composition->makePlayerItem())));
    built_ = std::move(composition);
    // A route map's picture arrives after the build; the paused frame shows it at once.
    built_->whenMapArrives([channel = ReplyChannel(&player_), player = &player_] {
        channel.post([player] { player->redrawCurrentFrame(); });
    });
    emit changed();
}

void CompareSession::clearPreview() {
    builder_->clear();
    if (!built_ && !player_.hasItem()) return;
    built_.reset();
    player_.replaceItem(nullptr);
}

} // namespace vexa::app::compare
