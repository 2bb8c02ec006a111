#include "app/Timeline/TimelineView.h"

#include "app/Core/AppModel.h"
#include "app/Core/Task.h"
#include "app/Edit/CropBar.h"
#include "app/Edit/CropOverlay.h"
#include "app/Edit/EmptyPanel.h"
#include "app/Edit/LiveLane.h"
#include "app/Edit/PreviewArea.h"
#include "app/Edit/PreviewPlayer.h"
#include "app/Edit/PreviewSize.h"
#include "app/Edit/ToolbarButton.h"
#include "app/Edit/TrimStrip.h"
#include "app/Edit/WidgetLayoutBar.h"
#include "app/Edit/WidgetLayoutOverlay.h"
#include "app/Edit/WorkspaceKeys.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Inspect/InspectStyle.h"
#include "app/Timeline/ClipEditors.h"
#include "app/Timeline/TimelineInspector.h"
#include "app/Timeline/TimelinePlayback.h"
#include "app/Timeline/TimelineStrip.h"
#include "app/Timeline/TimelineText.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace vexa::app {

namespace {

constexpr int buildWaitMilliseconds = 250;
constexpr int selectClipDelayMilliseconds = 2000;

QColor color(const OverlayColor& c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

std::optional<size_t> indexOf(const std::vector<TimelineClip>& timeline, const std::optional<UUID>& id) {
    if (!id) return std::nullopt;
    for (size_t i = 0; i < timeline.size(); ++i)
        if (timeline[i].id == *id) return i;
    return std::nullopt;
}

} // namespace

TimelineView::TimelineView(AppModel& model, QWidget* parent, Montage montage)
    : QWidget(parent), model_(model), montage_(std::move(montage)),
      playhead_(
          [this](double seconds, std::function<void()> done) { player_->seek(seconds, std::move(done)); }) {
    if (!montage_)
        montage_ = [](const CompositionFactory::MontageRequest& request, std::stop_token stop) {
            return CompositionFactory::montage(request, stop);
        };
    setObjectName(QStringLiteral("timelineView"));
    player_ = new PreviewPlayer(this);
    builder_ = new PreviewBuilder<timeline::BuildKey>(this, buildWaitMilliseconds);
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &TimelineView::refresh);
    selectClipTimer_ = new QTimer(this); // dies with the view
    selectClipTimer_->setSingleShot(true);
    connect(selectClipTimer_, &QTimer::timeout, this, [this] {
        // The timeline may have changed in the 2 s: the clip is looked up again.
        if (!selectClipNumber_) return;
        if (const auto t = timeline::selectClipTime(timeline::clipTiming(model_), *selectClipNumber_)) {
            seekTo(*t);
        }
    });

    inspector_ = new TimelineInspector(model_, this);
    inspector_->setMinimumWidth(260);
    inspector_->setMaximumWidth(380);
    inspector_->resize(300, inspector_->height());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    stack_ = new QStackedWidget(main);
    empty_ = makeEmptyState();
    content_ = makeContent();
    stack_->addWidget(empty_);
    stack_->addWidget(content_);
    column->addWidget(stack_, 1);
    row->addWidget(main, 1);
    row->addWidget(inspector_);

    addKeys();

    connect(builder_, &PreviewRuns::built, this, &TimelineView::install);
    connect(builder_, &PreviewRuns::buildingChanged, this,
            [this] { area_->setBuilding(builder_->building() && !built_); });
    connect(builder_, &PreviewRuns::errorChanged, this, [this] { area_->setError(builder_->error()); });
    // The playhead follows the player while it plays; reports of earlier positions
    // still on their way while a seek lands must not move it back.
    connect(player_, &PreviewPlayer::timeChanged, this, [this](double t) {
        if (player_->isPlaying() && playhead_.follow(timeline::observedTime(t))) showPlayhead();
    });
    connect(player_, &PreviewPlayer::playingChanged, this, [this](bool playing) {
        if (!playing && playhead_.follow(timeline::observedTime(player_->player().currentTime().seconds())))
            showPlayhead();
    });
    connectModel();
    connectItems();
    refresh();
}

TimelineView::~TimelineView() {
    player_->pause();
}

void TimelineView::addKeys() {
    // Clicking anywhere in the workspace brings its keys back from the sidebar.
    setFocusPolicy(Qt::ClickFocus);
    cropAction_ = addWorkspaceKey(*this, tr("Crop"), Qt::Key_C, [this] { setCropping(!cropping_); });
    widgetsAction_ =
        addWorkspaceKey(*this, tr("Move Widgets"), Qt::Key_W, [this] { setMovingWidgets(!movingWidgets_); });
    addWorkspaceKey(*this, tr("Delete Clip"), Qt::Key_Delete, [this] {
        if (model_.selectedClipID() && editor_) model_.deleteClip(*model_.selectedClipID());
    });
    playAction_ = addWorkspaceKey(*this, tr("Play / Pause"), Qt::Key_Space, [this] { togglePlay(); });
    addWorkspaceKey(*this, tr("Trim"), Qt::CTRL | Qt::Key_T, [this] {
        if (trimmer_ && !trimmer_->strip()->isTrimming()) trimmer_->strip()->begin();
    });
    // The clip editor comes and goes with the selection: its trim mode is looked up each time.
    auto trimming = [this] { return trimmer_ && trimmer_->strip()->isTrimming(); };
    addModeKeys(*this,
                {{[this] { return cropping_; }, [this] { setCropping(false); }},
                 {[this] { return movingWidgets_; }, [this] { setMovingWidgets(false); }},
                 {trimming, [this] { trimmer_->strip()->keep(); }, [this] { trimmer_->strip()->cancel(); }}});
    keepNavigationKeys(*inspector_);
}

QWidget* TimelineView::makeToolbar() {
    auto* toolbar = new QWidget(this);
    QHBoxLayout* row = workspaceToolbar(toolbar, tr("Timeline"));
    cropButton_ = toolbarButton(toolbar, tr("Crop"), QStringLiteral("crop"), QString());
    cropButton_->setCheckable(true);
    connect(cropButton_, &QToolButton::toggled, this, &TimelineView::setCropping);
    widgetsButton_ = toolbarButton(toolbar, tr("Widgets"), QStringLiteral("square.on.square.dashed"),
                                   tr("Move widgets around the frame (W)"));
    widgetsButton_->setCheckable(true);
    connect(widgetsButton_, &QToolButton::toggled, this, &TimelineView::setMovingWidgets);
    exportButton_ = toolbarButton(toolbar, tr("Export"), QStringLiteral("square.and.arrow.up"), QString());
    connect(exportButton_, &QToolButton::clicked, this, &TimelineView::showExport);
    publishButton_ = publishToolbarButton(toolbar);
    connect(publishButton_, &QToolButton::clicked, this, &TimelineView::publish);
    inspectorButton_ = settingsToolbarButton(toolbar, inspector_);
    for (QToolButton* b : {cropButton_, widgetsButton_, exportButton_, publishButton_, inspectorButton_})
        row->addWidget(b);
    return toolbar;
}

QWidget* TimelineView::makeEmptyState() {
    auto* empty = new EmptyPanel(QStringLiteral("film.stack"), tr("No clips yet"),
                                 tr("In Edit, set In / Out on a ride, or pick a photo, and choose Add to "
                                    "Timeline (A). Add as many clips as you like, from any rides, then "
                                    "arrange them here."),
                                 this);
    empty->setObjectName(QStringLiteral("timelineEmpty"));
    goToEdit_ = empty->addButton(tr("Go to Edit"));
    connect(goToEdit_, &QPushButton::clicked, this, [this] {
        if (model_.mode() != WorkspaceMode::edit) model_.setMode(WorkspaceMode::edit);
    });
    return empty;
}

QWidget* TimelineView::makeContent() {
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    area_ = new PreviewArea(player_, content);
    cropOverlay_ = new CropOverlay([this](int lane, const Framing& f) { setFraming(lane, f); }, area_);
    widgetOverlay_ = new WidgetLayoutOverlay([this](const OverlayConfig& c) { model_.setOverlay(c); }, area_);
    for (QWidget* overlay : {static_cast<QWidget*>(cropOverlay_), static_cast<QWidget*>(widgetOverlay_)}) {
        area_->addOverlay(overlay);
        overlay->hide();
    }
    column->addWidget(area_, 1);
    cropBar_ = new CropBar([this](int lane, const Framing& f) { setFraming(lane, f); },
                           [this] { setCropping(false); }, content);
    widgetBar_ = new WidgetLayoutBar([this](const OverlayConfig& c) { model_.setOverlay(c); },
                                     [this] { setMovingWidgets(false); }, content);
    column->addWidget(cropBar_);
    column->addWidget(widgetBar_);
    auto* line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);
    strip_ = new TimelineStrip(
        model_, [this](const UUID& id) { pick(id); }, content);
    column->addWidget(strip_);
    editorHost_ = new QWidget(content);
    auto* host = new QVBoxLayout(editorHost_);
    host->setContentsMargins(0, 0, 0, 0);
    column->addWidget(editorHost_);
    return content;
}

void TimelineView::connectModel() {
    // Everything the key reads: the key is computed once per burst of changes.
    for (auto signal :
         {&AppModel::timelineChanged, &AppModel::overlayChanged, &AppModel::presetIDChanged,
          &AppModel::defaultTransitionChanged, &AppModel::startFadeChanged, &AppModel::endFadeChanged,
          &AppModel::montageMetricsChanged, &AppModel::musicChanged, &AppModel::musicSettingsChanged,
          &AppModel::lookChanged, &AppModel::selectedClipIDChanged})
        connect(&model_, signal, this, &TimelineView::scheduleRefresh);
    for (auto signal : {&AppModel::ridesChanged, &AppModel::photosChanged}) {
        connect(&model_, signal, this, &TimelineView::connectItems);
        connect(&model_, signal, this, &TimelineView::scheduleRefresh);
    }
    connect(&model_, &AppModel::selectedClipIDChanged, this, [this] {
        if (cropping_) showSelectedClip();
    });
}

void TimelineView::connectItems() {
    for (const auto& connection : itemConnections_)
        disconnect(connection);
    itemConnections_.clear();
    for (RideItem* ride : model_.rides()) {
        for (auto signal :
             {&RideItem::rideChanged, &RideItem::adjustChanged, &RideItem::sensorsLoadingChanged})
            itemConnections_.append(connect(ride, signal, this, &TimelineView::scheduleRefresh));
    }
    for (PhotoItem* photo : model_.photos())
        itemConnections_.append(
            connect(photo, &PhotoItem::adjustChanged, this, &TimelineView::scheduleRefresh));
}

void TimelineView::scheduleRefresh() {
    if (!refreshTimer_->isActive()) refreshTimer_->start(0);
}

void TimelineView::refresh() {
    const bool hasClips = !model_.timeline().empty();
    stack_->setCurrentWidget(hasClips ? content_ : empty_);
    for (QWidget* w : {static_cast<QWidget*>(cropButton_), static_cast<QWidget*>(widgetsButton_),
                       static_cast<QWidget*>(exportButton_), static_cast<QWidget*>(publishButton_)})
        w->setEnabled(hasClips);
    cropAction_->setEnabled(hasClips);
    widgetsAction_->setEnabled(hasClips);
    playAction_->setEnabled(hasClips);
    if (!hasClips) {
        setCropping(false);
        setMovingWidgets(false);
    }
    cropButton_->setToolTip(timeline::cropHelp(previewPreset(model_.presetID())));
    strip_->setTiming(timeline::clipTiming(model_));
    inspector_->setRides(timelineRides());
    refreshEditor();
    refreshModes();
    requestBuild();
}

void TimelineView::requestBuild() {
    const timeline::BuildKey key = timeline::buildKey(model_);
    if (builder_->key() && *builder_->key() == key) return;
    // Overlays that show motion need each ride's sensor data first; a load that
    // ends derives the ride again, which changes the key and brings us back here.
    if (model_.overlay().needsMotion()) {
        bool waiting = false;
        for (RideItem* ride : timelineRides()) {
            ride->loadSensors();
            waiting = waiting || ride->sensorsLoading();
        }
        if (waiting) {
            area_->setBuilding(!built_);
            return;
        }
    }
    const ExportPreset preset = previewPreset(model_.presetID());
    const QSize size = previewRenderSize(preset.width, preset.height);
    std::vector<MontageSegment> segments = model_.segments(size.width(), size.height());
    if (segments.empty()) {
        builder_->clear();
        clearPreview();
        return;
    }
    CompositionFactory::MontageRequest request{
        .segments = std::move(segments),
        .overlay = model_.overlay(),
        .renderSize = {static_cast<double>(size.width()), static_cast<double>(size.height())},
        .maxFPS = preset.maxFPS,
        .safeInsets = preset.safeInsets,
        .startFade = model_.startFade(),
        .endFade = model_.endFade(),
        .metrics = model_.montageMetrics(),
        .music = model_.music() ? std::make_shared<const MusicBed>(*model_.music()) : nullptr,
        .musicSettings = model_.musicSettings(),
    };
    builder_->request(key, [montage = montage_, request = std::move(request)](std::stop_token stop) {
        return montage(request, stop);
    });
}

void TimelineView::install(std::shared_ptr<const BuiltComposition> composition) {
    if (!composition || !composition->composition) return;
    // While a seek is on its way the player's own time is stale: the held playhead is not.
    const double target = timeline::resumeTime(
        built_ != nullptr,
        playhead_.resumeTime(player_->player().currentTime().seconds(), player_->isPlaying()),
        composition->duration);
    playhead_.seek(target, player_->replaceItemKeepingRate(
                               std::make_shared<media::PlayerItem>(composition->makePlayerItem())));
    built_ = std::move(composition);
    // A route map's picture arrives after the build; the paused frame shows it at once.
    built_->whenMapArrives([channel = ReplyChannel(player_), player = player_] {
        channel.post([player] { player->redrawCurrentFrame(); });
    });
    area_->setBuilding(false);
    showPlayhead();
    refreshModes();
}

void TimelineView::clearPreview() {
    built_.reset();
    player_->replaceItem(nullptr);
    playhead_.reset(0);
    showPlayhead();
    refreshModes();
}

void TimelineView::seekTo(double seconds) {
    playhead_.seek(seconds);
    showPlayhead();
}

void TimelineView::showPlayhead() {
    strip_->setPlayhead(playhead_.value());
    if (movingWidgets_) refreshModes();
}

void TimelineView::togglePlay() {
    if (!player_->hasItem()) return;
    if (player_->rate() != 0) {
        player_->pause();
        return;
    }
    if (built_ && playhead_.value() >= built_->duration - 0.05) seekTo(0);
    player_->play();
}

void TimelineView::pick(const UUID& clipID) {
    model_.setSelectedClipID(clipID);
    const auto index = indexOf(model_.timeline(), clipID);
    if (!index) return;
    const MontageTiming timing = timeline::clipTiming(model_);
    if (*index >= timing.starts.size()) return;
    const double t = timing.starts[*index];
    seekTo(t);
}

std::optional<TimelineView::SelectedLane> TimelineView::selectedLane() const {
    if (!built_) return std::nullopt;
    const auto index = indexOf(model_.timeline(), model_.selectedClipID());
    if (!index) return std::nullopt;
    std::vector<std::optional<double>> durations;
    for (const auto& segment : model_.clipSegments(built_->renderSize.width, built_->renderSize.height))
        durations.push_back(segment ? std::optional<double>(segment->duration()) : std::nullopt);
    const auto lane = timeline::laneIndex(durations, *index);
    if (!lane || *lane >= built_->lanes.size()) return std::nullopt;
    return SelectedLane{*index, built_->lanes[*lane]};
}

void TimelineView::showSelectedClip() {
    player_->pause();
    const auto selected = selectedLane();
    if (!selected || !selected->lane.timeRange) return;
    const double t = timeline::telltaleTime(selected->lane.timeRange->lower, selected->lane.timeRange->upper);
    seekTo(t);
}

void TimelineView::setCropping(bool on) {
    if (on == cropping_) return;
    cropping_ = on;
    if (on) {
        showSelectedClip();
        movingWidgets_ = false;
    }
    refreshModes();
}

void TimelineView::setMovingWidgets(bool on) {
    if (on == movingWidgets_) return;
    movingWidgets_ = on;
    if (on) {
        player_->pause();
        cropping_ = false;
    }
    refreshModes();
}

void TimelineView::setFraming(int lane, const Framing& framing) {
    const auto selected = selectedLane();
    if (!selected || lane != static_cast<int>(selected->index)) return;
    FramingSet framings = model_.timeline()[selected->index].framings;
    // Stored with the clip for the lane's output shape, shown live on the lane, no rebuild.
    showLaneFraming(selected->lane, *player_, framings, framing);
    model_.updateClip(model_.timeline()[selected->index].id,
                      [&framings](TimelineClip& clip) { clip.framings = framings; });
}

void TimelineView::refreshModes() {
    const ExportPreset preset = previewPreset(model_.presetID());
    area_->setAspect(QSizeF(static_cast<double>(preset.width), static_cast<double>(preset.height)));
    for (auto [button, on] : {std::pair{cropButton_, cropping_}, std::pair{widgetsButton_, movingWidgets_}}) {
        const QSignalBlocker block(button);
        button->setChecked(on);
    }
    std::vector<CropLane> lanes;
    if (const auto selected = selectedLane()) {
        const TimelineClip& clip = model_.timeline()[selected->index];
        const auto& rect = selected->lane.rect;
        lanes.push_back(CropLane{static_cast<int>(selected->index), tr("Clip %1").arg(selected->index + 1),
                                 color(model_.overlay().accent), selected->lane,
                                 clip.framings.framing(rect.width, rect.height)});
    }
    const QSizeF renderSize =
        built_ ? QSizeF(built_->renderSize.width, built_->renderSize.height)
               : QSizeF(static_cast<double>(preset.width), static_cast<double>(preset.height));
    if (cropping_) {
        cropOverlay_->setLanes(renderSize, lanes);
        cropBar_->setLanes(lanes);
    }
    cropOverlay_->setVisible(cropping_);
    cropBar_->setVisible(cropping_);

    const bool widgetsShown = movingWidgets_ && built_ && built_->widgetArea;
    if (widgetsShown) {
        std::vector<PlacedWidget> widgets = built_->widgetsAt(playhead_.value());
        if (widgets.empty() && !built_->widgets.empty()) widgets = built_->widgets.front().items;
        widgetOverlay_->setInputs(renderSize, *built_->widgetArea, std::move(widgets), model_.overlay());
    }
    widgetOverlay_->setVisible(widgetsShown);
    if (movingWidgets_) widgetBar_->setConfig(model_.overlay());
    widgetBar_->setVisible(movingWidgets_);
}

void TimelineView::refreshEditor() {
    const auto& timeline = model_.timeline();
    const auto index = indexOf(timeline, model_.selectedClipID());
    RideItem* ride = index ? model_.item(timeline[*index].sourceID) : nullptr;
    PhotoItem* photo = index && !ride ? model_.photo(timeline[*index].sourceID) : nullptr;
    QWidget* wanted = nullptr;
    if (ride) {
        if (!trimmer_) trimmer_ = new ClipTrimmer(model_, editorHost_);
        trimmer_->setClip(*index, timeline[*index], *ride);
        wanted = trimmer_;
    } else if (photo) {
        if (!photoEditor_) photoEditor_ = new PhotoClipEditor(model_, editorHost_);
        photoEditor_->setClip(*index, timeline[*index], *photo);
        wanted = photoEditor_;
    }
    if (wanted == editor_) return;
    // A photo between two ride clips gives the next ride clip a fresh trim strip.
    if (editor_) {
        editorHost_->layout()->removeWidget(editor_);
        editor_->deleteLater();
        if (editor_ == trimmer_) trimmer_ = nullptr;
        if (editor_ == photoEditor_) photoEditor_ = nullptr;
    }
    editor_ = wanted;
    if (editor_) {
        editorHost_->layout()->addWidget(editor_);
        editor_->show();
    }
}

QList<RideItem*> TimelineView::timelineRides() const {
    QList<RideItem*> rides;
    std::set<UUID> seen;
    for (const TimelineClip& clip : model_.timeline())
        if (RideItem* ride = model_.item(clip.sourceID); ride && seen.insert(ride->id()).second)
            rides.append(ride);
    return rides;
}

void TimelineView::showExport() {
    if (model_.timeline().empty()) return;
    // The sheet builds off the main thread: what it needs of the model is read now,
    // the clips at every preset's own size, since each shape has its own crop.
    std::map<std::pair<int64_t, int64_t>, std::vector<MontageSegment>> segments;
    for (const ExportPreset& preset : ExportPreset::all()) {
        const auto size = std::pair{preset.width, preset.height};
        if (!segments.count(size))
            segments[size] =
                model_.segments(static_cast<double>(preset.width), static_cast<double>(preset.height));
    }
    CompositionFactory::MontageRequest base{
        .overlay = model_.overlay(),
        .startFade = model_.startFade(),
        .endFade = model_.endFade(),
        .metrics = model_.montageMetrics(),
        .music = model_.music() ? std::make_shared<const MusicBed>(*model_.music()) : nullptr,
        .musicSettings = model_.musicSettings(),
    };
    ExportSheet::Make make = [segments = std::move(segments), base](const ExportPreset& preset,
                                                                    std::stop_token stop) {
        CompositionFactory::MontageRequest request = base;
        if (const auto found = segments.find({preset.width, preset.height}); found != segments.end())
            request.segments = found->second;
        request.renderSize = {static_cast<double>(preset.width), static_cast<double>(preset.height)};
        request.maxFPS = preset.maxFPS;
        request.safeInsets = preset.safeInsets;
        return CompositionFactory::montage(request, stop);
    };
    auto* sheet = new ExportSheet(
        model_, QStringLiteral("timeline"), timeline::exportTitle(model_.timeline().size()),
        timeline::clipTiming(model_).duration, timeline::exportBaseName(model_.projectURL()), make, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void TimelineView::publish() {
    if (model_.timeline().empty()) return;
    model_.posts().setNewPostRequest(NewPostRequest{UUID::random(), PublishPost::Source::timeline()});
}

void TimelineView::applyLaunchOptions() {
    const QStringList arguments = QApplication::arguments();
    if (arguments.contains(QStringLiteral("--move-widgets"))) setMovingWidgets(true);
    selectClipNumber_ = timeline::selectClipOption(arguments, model_.timeline().size());
    if (!selectClipNumber_) return;
    model_.setSelectedClipID(model_.timeline()[*selectClipNumber_ - 1].id);
    selectClipTimer_->start(selectClipDelayMilliseconds);
}

void TimelineView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) applyLaunchOptions();
}

void TimelineView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) player_->pause();
}

} // namespace vexa::app
