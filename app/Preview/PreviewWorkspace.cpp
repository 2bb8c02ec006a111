/*
 * Joins a workspace's build runs, player, playhead and editing modes. A finished build reaches
 * install(), which either keeps the player's item and redraws, or swaps the item and seeks to
 * where the preview should resume. The resulting built_ supplies the duration, the render size and
 * the widgets for the overlays. Positions pass through playhead_, which turns down the player's
 * reports while a seek is on its way. Cropping and moving widgets exclude each other; their
 * setters change the flags, and refreshModes() brings buttons, bars and overlays in line with
 * them.
 */
#include "app/Preview/PreviewWorkspace.h"

#include "app/Core/AppModel.h"
#include "app/Core/RideItem.h"
#include "app/Core/Task.h"
#include "app/Inspect/BeforeAfterOverlay.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Preview/CropBar.h"
#include "app/Preview/LiveLane.h"
#include "app/Preview/PlayerView.h"
#include "app/Preview/PreviewArea.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/PreviewSize.h"
#include "app/Preview/Transport.h"
#include "app/Preview/WidgetLayoutBar.h"
#include "app/Preview/WidgetLayoutOverlay.h"

#include <QAction>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa::app {

// The playhead's seek callback reads player_ only when called, so it can be set up before the
// player is made in the body.
PreviewWorkspace::PreviewWorkspace(AppModel& model, PreviewRuns* runs, Lanes lanes, QWidget* host)
    : QObject(host), model_(model), host_(host), runs_(runs), lanes_(std::move(lanes)),
      playhead_(
          [this](double seconds, std::function<void()> done) { player_->seek(seconds, std::move(done)); }) {
    // As a child, the runs are deleted together with this workspace.
    runs_->setParent(this);
    player_ = new PreviewPlayer(host);
    area_ = new PreviewArea(player_, host);
    // The picture's own scrubber, ±10 s and full screen move the workspace's playhead.
    area_->playerView()->setSeek([this](double seconds) { seek(seconds); }, [this] { return playhead(); });
    auto framing = [this](int lane, const Framing& f) {
        if (lanes_.setFraming) lanes_.setFraming(lane, f);
    };
    cropOverlay_ = new CropOverlay(framing, area_);
    area_->addOverlay(cropOverlay_);
    cropOverlay_->hide();
    cropBar_ = new CropBar(
        framing, [this] { setCropping(false); }, host);
    cropBar_->hide();
    // Without movesWidgets both the overlay and its bar stay null, which addTo() and
    // refreshModes() test for.
    if (lanes_.movesWidgets) {
        auto store = [this](const OverlayConfig& config) { model_.setOverlay(config); };
        widgetOverlay_ = new WidgetLayoutOverlay(store, area_);
        area_->addOverlay(widgetOverlay_);
        widgetOverlay_->hide();
        widgetBar_ = new WidgetLayoutBar(
            store, [this] { setMovingWidgets(false); }, host);
        widgetBar_->hide();
    }

    connect(runs_, &PreviewRuns::built, this, &PreviewWorkspace::install);
    connect(runs_, &PreviewRuns::buildingChanged, this, &PreviewWorkspace::refreshStatus);
    connect(runs_, &PreviewRuns::errorChanged, this, &PreviewWorkspace::refreshStatus);
    // The playhead follows the player while it plays; reports of earlier positions
    // still on their way while a seek lands must not move it back.
    connect(player_, &PreviewPlayer::timeChanged, this, [this](double t) {
        if (player_->isPlaying()) follow(t);
    });
    connect(player_, &PreviewPlayer::playingChanged, this, [this](bool playing) {
        // The resting position is read from the player itself: the last periodic report may be a
        // whole interval old, and reports landing after the pause are dropped by the isPlaying()
        // test above.
        if (!playing) playhead_.follow(observedTime(player_->player().currentTime().seconds()));
        emit playheadChanged(playhead_.value());
    });
    connect(&model_, &AppModel::presetIDChanged, this, &PreviewWorkspace::refreshModes);
    connect(&model_, &AppModel::overlayChanged, this, &PreviewWorkspace::refreshModes);
    refreshModes();
}

PreviewWorkspace::~PreviewWorkspace() {
    // The player stops its threads with its own destruction; pause first so sound ends at once.
    player_->pause();
}

void PreviewWorkspace::addTo(QVBoxLayout& column) {
    // The stretch of 1 gives spare height to the picture, while the bars keep their own.
    column.addWidget(area_, 1);
    column.addWidget(cropBar_);
    if (widgetBar_) column.addWidget(widgetBar_);
}

void PreviewWorkspace::addBeforeAfter(std::function<void()> moved) {
    beforeAfter_ = new BeforeAfterOverlay([this] { return split_; },
                                          [this, moved = std::move(moved)](double split) {
                                              // Stored before moved() runs, so a showAdjust()
                                              // called from there already uses the new position.
                                              split_ = split;
                                              moved();
                                          },
                                          area_);
    area_->addOverlay(beforeAfter_);
    connect(&model_, &AppModel::beforeAfterChanged, this, &PreviewWorkspace::refreshModes);
    refreshModes();
}

void PreviewWorkspace::showAdjust(const ImageAdjustments& adjust) {
    // A split position is passed on only with the overlay made, the model's switch on and no
    // cropping.
    const bool split = beforeAfter_ && model_.beforeAfter() && !cropping_;
    if (showLaneAdjust(built_.get(), *player_, adjust, split ? std::optional(split_) : std::nullopt) &&
        beforeAfter_)
        beforeAfter_->update();
}

void PreviewWorkspace::bindModeButtons(QToolButton* crop, QToolButton* widgets) {
    cropButton_ = crop;
    widgetsButton_ = widgets;
    if (crop) {
        crop->setCheckable(true);
        connect(crop, &QToolButton::toggled, this, &PreviewWorkspace::setCropping);
    }
    if (widgets) {
        widgets->setCheckable(true);
        connect(widgets, &QToolButton::toggled, this, &PreviewWorkspace::setMovingWidgets);
    }
    // Gives the newly bound buttons the state of a mode that is already on.
    refreshModes();
}

void PreviewWorkspace::addKeys(QWidget& workspace, Keys keys) {
    // Clicking anywhere in the workspace brings its keys back from the sidebar.
    workspace.setFocusPolicy(Qt::ClickFocus);
    cropAction_ = addWorkspaceKey(workspace, tr("Crop"), Qt::Key_C, [this] { setCropping(!cropping_); });
    // Each entry pairs a test for a mode being on with the call that leaves it. The list runs
    // crop, widgets, then the host's own modes.
    std::vector<EditingMode> modes{{[this] { return cropping_; }, [this] { setCropping(false); }}};
    if (lanes_.movesWidgets) {
        widgetsAction_ = addWorkspaceKey(workspace, tr("Move Widgets"), Qt::Key_W,
                                         [this] { setMovingWidgets(!movingWidgets_); });
        modes.push_back({[this] { return movingWidgets_; }, [this] { setMovingWidgets(false); }});
    }
    if (keys.playPause)
        playAction_ = addWorkspaceKey(workspace, tr("Play / Pause"), Qt::Key_Space, [this] { togglePlay(); });
    for (EditingMode& mode : keys.modes)
        modes.push_back(std::move(mode));
    addModeKeys(workspace, std::move(modes));
}

void PreviewWorkspace::follow(double seconds) {
    if (playhead_.follow(observedTime(seconds))) emit playheadChanged(playhead_.value());
}

void PreviewWorkspace::seek(double seconds) {
    // A move made before the first composition is where that composition opens.
    if (!built_) soughtBeforeBuild_ = true;
    // The playhead stands at the start of the frame the picture shows, so readouts,
    // marks and frame steps count from the frame on screen rather than from a time inside it.
    const auto item = player_->player().currentItem();
    playhead_.seek(item ? Transport::shownFrameTime(*item, seconds) : seconds, [this] { landed(); });
    // Sent at once, without waiting for the player to land, so readouts move with the request.
    emit playheadChanged(playhead_.value());
    // The widget outlines are those of the playhead's time, so a move has to fetch them again.
    if (movingWidgets_) refreshModes();
}

void PreviewWorkspace::pause() {
    player_->pause();
}

void PreviewWorkspace::togglePlay() {
    if (!player_->hasItem()) return;
    // Asks the player for its rate rather than isPlaying(), which changes only when a posted
    // report lands and may lag behind a quick second press.
    if (player_->rate() != 0) {
        player_->pause();
        return;
    }
    // Going through seek() moves the held playhead too and keeps older reports from pulling it
    // back before the restart lands.
    if (built_ && Transport::restartsFromZero(playhead_.value(), built_->duration)) seek(0);
    player_->play();
    emit playheadChanged(playhead_.value());
}

void PreviewWorkspace::landed() {
    if (isSettled()) emit settled();
}

// A first build with no seek before it opens at lanes_.firstTime(), or at 0 without that hook.
// Otherwise the preview resumes from the player's time if it plays with no seek on its way, and
// from the held playhead if not, kept between 0 and `end`: a playhead at 12 s opens a build of 8 s
// at 8. The first-build case is settled above, hence the fixed `true`.
double PreviewWorkspace::openingTime(double end) const {
    if (!built_ && !soughtBeforeBuild_) return lanes_.firstTime ? lanes_.firstTime() : 0.0;
    // While a seek is on its way the player's own time is stale: the held playhead is not.
    return resumeTime(
        true, playhead_.resumeTime(player_->player().currentTime().seconds(), player_->isPlaying()), end);
}

void PreviewWorkspace::install(std::shared_ptr<const BuiltComposition> composition) {
    // A result with nothing in it leaves the picture and the playhead as they are.
    if (!composition || !composition->composition) return;
    composition->takeOverlay();
    if (built_ && composition->drawsTheSameTracksAs(*built_)) {
        // Only what is drawn changed: the player keeps its item, time and rate.
        built_ = std::move(composition);
        player_->redrawCurrentFrame(); // moot while playing: the next frames draw it
        // No seek is made on this path, so the check for being settled is made here instead of on
        // a landing.
        landed();
    } else {
        // Worked out before the swap, while the player still has the old item's time, and before
        // built_ changes, since openingTime() tells a first build by it being null.
        const double target = openingTime(composition->duration);
        soughtBeforeBuild_ = false;
        auto keepRate = player_->replaceItemKeepingRate(
            std::make_shared<media::PlayerItem>(composition->makePlayerItem()), target);
        built_ = std::move(composition);
        // The old rate comes back only in the landing callback, once the frame at `target` is
        // shown. A play or pause made in the meantime turns keepRate() into a no-op.
        playhead_.seek(target, [this, keepRate = std::move(keepRate)] {
            keepRate();
            landed();
        });
    }
    // A route map's picture arrives after the build; the paused frame shows it at once.
    built_->whenMapArrives([channel = ReplyChannel(player_), player = player_] {
        channel.post([player] { player->redrawCurrentFrame(); });
    });
    // The runs still report building at this point, as built() is emitted before that state ends;
    // with built_ now set, the default rule hides the spinner anyway.
    refreshStatus();
    emit installed();
    emit playheadChanged(playhead_.value());
    // Comes after built_ and the playhead are set, because the overlays take their render size
    // from the one and the widgets' time from the other.
    refreshModes();
}

void PreviewWorkspace::clear() {
    forgetKey();
    sensorWait_ = false;
    // With this flag and built_ both cleared, the next composition opens like a first one.
    soughtBeforeBuild_ = false;
    if (built_ || player_->hasItem()) {
        built_.reset();
        player_->replaceItem(nullptr);
        // Also makes the landing of a seek still on its way stale, so it cannot affect the
        // playhead of whatever comes next.
        playhead_.reset(0);
        emit playheadChanged(0);
    }
    refreshStatus();
    refreshModes();
}

bool PreviewWorkspace::awaitSensors(bool needsMotion, const QList<RideItem*>& rides) {
    bool waiting = false;
    if (needsMotion) {
        for (RideItem* ride : rides) {
            if (!ride) continue;
            // Called for every ride, even after one is found loading; only the query on the next
            // line is cut short. All loads are therefore under way at the same time.
            ride->loadSensors();
            waiting = waiting || ride->sensorsLoading();
        }
    }
    // The status is refreshed only when the answer changes, so repeated calls are cheap. With
    // needsMotion false a wait left from before ends here.
    if (waiting != sensorWait_) {
        sensorWait_ = waiting;
        refreshStatus();
    }
    return waiting;
}

void PreviewWorkspace::refreshStatus() {
    // `!built_` belongs to the default rule alone: a lane with its own busy() can show the spinner
    // over a finished picture, while the default shows it only before the first one.
    area_->setBuilding(lanes_.busy ? lanes_.busy() : (sensorWait_ || runs_->building()) && !built_);
    area_->setError(lanes_.error ? lanes_.error() : runs_->error());
}

void PreviewWorkspace::setCropping(bool on) {
    if (on == cropping_) return;
    cropping_ = on;
    if (on) {
        // The other mode's flag is cleared directly rather than through its setter, so a switch
        // from one to the other gives a single refresh and a single modesChanged().
        movingWidgets_ = false;
        player_->pause();
        // Runs before refreshModes(), which asks lanes_.crop() for the lanes, so whatever the hook
        // sets up is in place by then.
        if (lanes_.enterCrop) lanes_.enterCrop();
    }
    refreshModes();
    emit modesChanged();
}

void PreviewWorkspace::setMovingWidgets(bool on) {
    if (!lanes_.movesWidgets || on == movingWidgets_) return;
    movingWidgets_ = on;
    if (on) {
        player_->pause();
        cropping_ = false;
    }
    refreshModes();
    emit modesChanged();
}

void PreviewWorkspace::refreshModes() {
    const ExportPreset preset = previewPreset(model_.presetID());
    const QSizeF presetSize(static_cast<double>(preset.width), static_cast<double>(preset.height));
    area_->setAspect(presetSize);
    for (auto [button, on] :
         {std::pair{cropButton_.data(), cropping_}, std::pair{widgetsButton_.data(), movingWidgets_}}) {
        if (!button) continue;
        // With signals blocked, bringing a button in line with its flag is not taken for a click
        // and sent back to the mode setters.
        const QSignalBlocker block(button);
        button->setChecked(on);
    }
    if (beforeAfter_) beforeAfter_->setVisible(model_.beforeAfter() && !cropping_ && !movingWidgets_);
    // Before the first build the preset's size stands in for the render size.
    const QSizeF renderSize =
        built_ ? QSizeF(built_->renderSize.width, built_->renderSize.height) : presetSize;
    if (cropping_) {
        const std::vector<CropLane> lanes = lanes_.crop ? lanes_.crop() : std::vector<CropLane>{};
        cropOverlay_->setLanes(renderSize, lanes);
        cropBar_->setLanes(lanes);
    }
    // The crop frame needs a built picture to lie on; the bar below shows as soon as the mode is
    // on.
    cropOverlay_->setVisible(cropping_ && built_);
    cropBar_->setVisible(cropping_);
    // The bar is made together with the overlay, so this one test covers the uses of both below.
    if (!widgetOverlay_) return;
    const bool widgetsShown = movingWidgets_ && built_ && built_->widgetArea;
    if (widgetsShown) {
        std::vector<PlacedWidget> widgets = built_->widgetsAt(playhead_.value());
        // With no widget placed at the playhead but some elsewhere in the composition, the first
        // entry's items are used, so there is still something to move.
        if (widgets.empty() && !built_->widgets.empty()) widgets = built_->widgets.front().items;
        widgetOverlay_->setInputs(renderSize, *built_->widgetArea, std::move(widgets), model_.overlay());
    }
    widgetOverlay_->setVisible(widgetsShown);
    if (movingWidgets_) widgetBar_->setConfig(model_.overlay());
    widgetBar_->setVisible(movingWidgets_);
}

void PreviewWorkspace::showExport(const QString& source, const QString& title, double length,
                                  const QString& baseName, Make make) {
    auto* sheet = new ExportSheet(model_, source, title, length, baseName, std::move(make), host_);
    // open() returns at once, so the sheet outlives this call; it takes `make` with it and deletes
    // itself on closing.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace vexa::app
