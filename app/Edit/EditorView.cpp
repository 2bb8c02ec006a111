#include "app/Edit/EditorView.h"

#include "Core/TimeFormat.h"
#include "Render/SingleComposition.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/QtText.h"
#include "app/Core/RideItem.h"
#include "app/Core/SheetPresenters.h"
#include "app/Core/Task.h"
#include "app/Edit/ClipBar.h"
#include "app/Edit/ClipMarks.h"
#include "app/Edit/CropBar.h"
#include "app/Edit/CropOverlay.h"
#include "app/Edit/DataLaneLayout.h"
#include "app/Edit/EditIcons.h"
#include "app/Edit/EditorInspector.h"
#include "app/Edit/FilmstripCache.h"
#include "app/Edit/InspectorColumn.h"
#include "app/Edit/LiveLane.h"
#include "app/Edit/PanelResizeHandle.h"
#include "app/Edit/PlayerView.h"
#include "app/Edit/PreviewArea.h"
#include "app/Edit/PreviewPlayer.h"
#include "app/Edit/PreviewPlayhead.h"
#include "app/Edit/PreviewSize.h"
#include "app/Edit/Transport.h"
#include "app/Edit/TransportBar.h"
#include "app/Edit/TrimStrip.h"
#include "app/Edit/TrimViewport.h"
#include "app/Edit/WidgetLayoutBar.h"
#include "app/Edit/WidgetLayoutOverlay.h"
#include "app/Edit/WorkspaceKeys.h"
#include "app/Inspect/BeforeAfterOverlay.h"
#include "app/Inspect/ExportSheet.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {

namespace {

const char* const panelHeightKey = "editorPanelHeight";

QString clock(double seconds, bool tenths) {
    return QString::fromStdString(TimeFormat::clock(seconds, tenths));
}

// The lane groups of the lanes menu, in menu order.
struct LaneGroup {
    const char* name;
    std::vector<DataLaneKind> kinds;
};
const std::vector<LaneGroup>& laneGroups() {
    static const std::vector<LaneGroup> groups{
        {"Motion", {DataLaneKind::lean, DataLaneKind::gForce}},
        {"Audio", {DataLaneKind::audio}},
        {"Content", {DataLaneKind::scene, DataLaneKind::brightness}},
        {"Activity",
         {DataLaneKind::power, DataLaneKind::heartRate, DataLaneKind::cadence, DataLaneKind::elevation,
          DataLaneKind::gradient, DataLaneKind::temperature}},
        {"Engine", {DataLaneKind::rpm, DataLaneKind::gear, DataLaneKind::sounds}},
    };
    return groups;
}

QColor color(const OverlayColor& c) {
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& icon, const QString& help) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(editIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

EditorView::EditorView(AppModel& model, QWidget* parent) : EditorView(model, *model.selectedRide(), parent) {}

EditorView::EditorView(AppModel& model, RideItem& item, QWidget* parent)
    : QWidget(parent), model_(model), item_(&item),
      playhead_(
          [this](double seconds, std::function<void()> done) { player_->seek(seconds, std::move(done)); }) {
    player_ = new PreviewPlayer(this);
    builder_ = new PreviewBuilder<BuildKey>(this);
    viewport_ = new TrimViewport(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    main_ = new QWidget(this);
    auto* column = new QVBoxLayout(main_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildToolbar(column);

    area_ = new PreviewArea(player_, main_);
    // The player's own controls move the workspace's playhead, as the transport does.
    area_->playerView()->setSeek([this](double seconds) { seek(seconds); });
    beforeAfter_ = new BeforeAfterOverlay([this] { return split_; },
                                          [this](double split) {
                                              split_ = split;
                                              applyAdjust();
                                          },
                                          area_);
    cropOverlay_ = new CropOverlay([this](int lane, const Framing& f) { setFraming(lane, f); }, area_);
    widgetOverlay_ = new WidgetLayoutOverlay([this](const OverlayConfig& c) { model_.setOverlay(c); }, area_);
    for (QWidget* overlay : {static_cast<QWidget*>(beforeAfter_), static_cast<QWidget*>(cropOverlay_),
                             static_cast<QWidget*>(widgetOverlay_)}) {
        area_->addOverlay(overlay);
        overlay->hide();
    }
    column->addWidget(area_, 1);
    cropBar_ = new CropBar([this](int lane, const Framing& f) { setFraming(lane, f); },
                           [this] { setCropping(false); }, main_);
    widgetBar_ = new WidgetLayoutBar([this](const OverlayConfig& c) { model_.setOverlay(c); },
                                     [this] { setMovingWidgets(false); }, main_);
    column->addWidget(cropBar_);
    column->addWidget(widgetBar_);
    handle_ = new PanelResizeHandle(
        [this](double dy) {
            if (!dragStartHeight_) dragStartHeight_ = panelHeight();
            const double total = main_->height() - toolbar_->height();
            model_.settings().defaults().set(panelHeightKey,
                                             panelMetrics().clamp(*dragStartHeight_ - dy, total));
            refreshPanelHeight();
        },
        [this] { dragStartHeight_.reset(); },
        [this] {
            model_.settings().defaults().set(panelHeightKey, 0.0);
            refreshPanelHeight();
        },
        main_);
    column->addWidget(handle_);
    buildBottomPanel(column);
    row->addWidget(main_, 1);

    inspector_ = new EditorInspector(model_, item);
    inspectorColumn_ = new InspectorColumn(inspector_, this);
    row->addWidget(inspectorColumn_);

    connect(builder_, &PreviewRuns::built, this, &EditorView::install);
    connect(builder_, &PreviewRuns::buildingChanged, this,
            [this] { area_->setBuilding(builder_->building() && !built_); });
    connect(builder_, &PreviewRuns::errorChanged, this, [this] { area_->setError(builder_->error()); });
    // The playhead follows the player while it plays; a seek sets it at once, and
    // reports of earlier positions still on their way must not move it back.
    connect(player_, &PreviewPlayer::timeChanged, this, [this](double t) {
        if (player_->isPlaying() && playhead_.follow(t)) refreshPlayhead();
    });
    connect(player_, &PreviewPlayer::playingChanged, this, [this](bool playing) {
        if (!playing) playhead_.follow(player_->player().currentTime().seconds());
        refreshPlayhead();
    });
    connectModel();

    addKeys();
    // A removed ride's editor lingers until its deferred delete: nothing in it
    // may act on the ride meanwhile, by key or by click.
    connect(&item, &QObject::destroyed, this, [this] {
        for (QAction* action : findChildren<QAction*>())
            action->setEnabled(false);
        setEnabled(false);
        player_->pause();
    });

    refreshModes();
    refreshStrip();
    refreshPlayhead();
    requestBuild();
    loadSensorsIfNeeded();
}

EditorView::~EditorView() {
    // The player stops its threads with its own destruction; pause first so sound ends at once.
    player_->pause();
}

void EditorView::addKeys() {
    // Clicking anywhere in the workspace brings its keys back from the sidebar.
    setFocusPolicy(Qt::ClickFocus);
    transport_->addKeys(*this);
    clipBar_->addKeys(*this);
    addWorkspaceKey(*this, tr("Crop"), Qt::Key_C, [this] { setCropping(!cropping_); });
    addWorkspaceKey(*this, tr("Move Widgets"), Qt::Key_W, [this] { setMovingWidgets(!movingWidgets_); });
    addWorkspaceKey(*this, tr("Before/After"), Qt::Key_Backslash,
                    [this] { model_.setBeforeAfter(!model_.beforeAfter()); });
    addWorkspaceKey(*this, tr("Trim"), Qt::CTRL | Qt::Key_T, [this] {
        if (!strip_->isTrimming()) strip_->begin();
    });
    addModeKeys(*this, {{[this] { return cropping_; }, [this] { setCropping(false); }},
                        {[this] { return movingWidgets_; }, [this] { setMovingWidgets(false); }},
                        strip_->trimMode()});
    keepNavigationKeys(*inspector_);
}

void EditorView::buildToolbar(QVBoxLayout* column) {
    toolbar_ = new QWidget(main_);
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);
    auto* title = new QLabel(
        item_ && item_->ride() ? QString::fromStdString(item_->ride()->name()) : QString(), toolbar_);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    row->addWidget(title);
    row->addSpacing(16); // keeps the name clear of the first tool when the row is full
    row->addStretch(1);
    cropButton_ = toolButton(toolbar_, tr("Crop"), QStringLiteral("view-fullscreen"), QString());
    cropButton_->setCheckable(true);
    connect(cropButton_, &QToolButton::toggled, this, &EditorView::setCropping);
    widgetsButton_ = toolButton(toolbar_, tr("Widgets"), QStringLiteral("view-grid"),
                                tr("Move widgets around the frame (W)"));
    widgetsButton_->setCheckable(true);
    connect(widgetsButton_, &QToolButton::toggled, this, &EditorView::setMovingWidgets);
    beforeAfterButton_ = toolButton(toolbar_, tr("Before/After"), QStringLiteral("view-dual"),
                                    tr("Compare with the original picture: drag the divider (\\)"));
    beforeAfterButton_->setCheckable(true);
    connect(beforeAfterButton_, &QToolButton::toggled, this, [this](bool on) { model_.setBeforeAfter(on); });
    auto* exportButton = toolButton(toolbar_, tr("Export"), QStringLiteral("document-send"),
                                    tr("Export just this clip for YouTube, Facebook or Instagram"));
    connect(exportButton, &QToolButton::clicked, this, &EditorView::showExport);
    auto* publishButton =
        toolButton(toolbar_, tr("Publish"), QStringLiteral("mail-send"),
                   tr("Make posts of this clip for YouTube, Instagram, Facebook or Strava"));
    connect(publishButton, &QToolButton::clicked, this, &EditorView::publish);
    publishButton->setVisible(SheetPresenters::of(model_).shows(SheetPresenters::Sheet::newPost));
    lanesButton_ = toolButton(toolbar_, tr("Lanes"), QStringLiteral("view-continuous"),
                              tr("Show sensor data from the camera as lanes under the filmstrip"));
    lanesButton_->setPopupMode(QToolButton::InstantPopup);
    lanesButton_->setMenu(new QMenu(lanesButton_));
    connect(lanesButton_->menu(), &QMenu::aboutToShow, this, &EditorView::refreshLanesMenu);
    inspectorButton_ = toolButton(toolbar_, tr("Inspector"), QStringLiteral("sidebar-show-right"), QString());
    inspectorButton_->setCheckable(true);
    inspectorButton_->setChecked(true);
    connect(inspectorButton_, &QToolButton::toggled, this,
            [this](bool on) { inspectorColumn_->setVisible(on); });
    for (QToolButton* b : {cropButton_, widgetsButton_, beforeAfterButton_, exportButton, publishButton,
                           lanesButton_, inspectorButton_}) {
        row->addWidget(b);
    }
    column->addWidget(toolbar_);
}

void EditorView::buildBottomPanel(QVBoxLayout* column) {
    bottomPanel_ = new QWidget(main_);
    auto* panel = new QVBoxLayout(bottomPanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    transport_ = new TransportBar(*viewport_,
                                  {[this](int n) { step(n); }, [this](double s) { nudge(s); },
                                   [this] { togglePlay(); }, [this](double t) { seek(t); }},
                                  bottomPanel_);
    clipBar_ = new ClipBar(model_, *item_,
                           {[this] { setIn(); }, [this] { setOut(); }, [this] { playClip(); }}, bottomPanel_);
    TrimStrip::Callbacks callbacks{
        .setRange =
            [this](ClosedRange range) {
                if (item_) item_->setClip(range);
            },
        .onScrub = [this](double t) { seek(t); },
        .onHandleDrag = [this](bool dragging) { handleDrag(dragging); },
        .onUsedTap = [this](const UUID& id) { model_.showInTimeline(id); },
    };
    strip_ = new TrimStrip(viewport_, false, callbacks, bottomPanel_);
    transport_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    clipBar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    panel->addWidget(transport_);
    panel->addWidget(clipBar_);
    auto* stripRow = new QHBoxLayout;
    stripRow->setContentsMargins(16, 0, 16, 0);
    stripRow->addWidget(strip_);
    panel->addLayout(stripRow);
    panel->addStretch(1);
    column->addWidget(bottomPanel_);
}

void EditorView::connectModel() {
    RideItem& item = *item_;
    connect(&item, &RideItem::rideChanged, this, [this] {
        requestBuild();
        refreshStrip();
    });
    for (auto signal : {&RideItem::clipStartChanged, &RideItem::clipEndChanged}) {
        connect(&item, signal, this, [this] {
            requestBuild();
            refreshStrip();
            refreshPlayhead();
        });
    }
    for (auto signal :
         {&RideItem::speedSamplesChanged, &RideItem::sensorsLoadingChanged, &RideItem::cameraLanesChanged,
          &RideItem::activityLanesChanged, &RideItem::engineLanesChanged}) {
        connect(&item, signal, this, &EditorView::refreshStrip);
    }
    connect(&item, &RideItem::adjustChanged, this, &EditorView::applyAdjust);
    connect(&item, &RideItem::framingsChanged, this, &EditorView::refreshModes);
    connect(&model_, &AppModel::overlayChanged, this, [this] {
        requestBuild();
        loadSensorsIfNeeded();
        refreshModes();
        refreshStrip();
    });
    connect(&model_, &AppModel::presetIDChanged, this, [this] {
        requestBuild();
        refreshModes();
    });
    connect(&model_, &AppModel::lookChanged, this, &EditorView::applyAdjust);
    connect(&model_, &AppModel::beforeAfterChanged, this, [this] {
        applyAdjust();
        refreshModes();
    });
    connect(&model_, &AppModel::visibleLanesChanged, this, [this] {
        loadSensorsIfNeeded();
        refreshStrip();
        refreshPanelHeight();
    });
    connect(&model_, &AppModel::timelineChanged, this, &EditorView::refreshStrip);
    connect(&model_, &AppModel::selectedClipIDChanged, this, &EditorView::refreshStrip);
}

std::vector<DataLaneKind> EditorView::laneKinds() const {
    std::vector<DataLaneKind> kinds;
    for (DataLaneKind kind : allDataLaneKinds) {
        if (model_.visibleLanes().contains(kind)) kinds.push_back(kind);
    }
    return kinds;
}

BuildKey EditorView::buildKey() const {
    const ClosedRange clip = handleDragging_ && stableClip_ ? *stableClip_ : item_->clip();
    return BuildKey{item_->ride().get(), clip.lower, clip.upper, model_.overlay(), model_.presetID()};
}

void EditorView::requestBuild() {
    if (!item_ || !item_->ride()) return;
    const ExportPreset preset = previewPreset(model_.presetID());
    const QSize size = previewRenderSize(preset.width, preset.height);
    auto request = model_.singleRide(*item_).request(preset, size.width(), size.height());
    // The preview holds the whole ride; the overlay still follows In and Out.
    request.playback = ClosedRange{0, item_->ride()->duration()};
    builder_->request(buildKey(),
                      [request](std::stop_token stop) { return CompositionFactory::single(request, stop); });
}

void EditorView::install(std::shared_ptr<const BuiltComposition> composition) {
    // The ride may be removed while its build runs; the view goes soon after.
    if (!composition || !composition->composition || !item_) return;
    // While a seek is on its way the player's own time is stale: the held playhead is not.
    const double target =
        built_ ? playhead_.resumeTime(player_->player().currentTime().seconds(), player_->isPlaying())
               : item_->clipStart();
    playhead_.seek(target, player_->replaceItemKeepingRate(
                               std::make_shared<media::PlayerItem>(composition->makePlayerItem())));
    built_ = std::move(composition);
    // A route map's picture arrives after the build; the paused frame shows it at once.
    built_->whenMapArrives([channel = ReplyChannel(player_), player = player_] {
        channel.post([player] { player->redrawCurrentFrame(); });
    });
    area_->setBuilding(false);
    applyAdjust();
    refreshModes();
    refreshPlayhead();
}

void EditorView::applyAdjust() {
    if (!item_) return;
    const std::optional<double> split =
        model_.beforeAfter() && !cropping_ ? std::optional<double>(split_) : std::nullopt;
    if (showLaneAdjust(built_.get(), *player_, model_.look().combined(item_->adjust()), split))
        beforeAfter_->update();
}

void EditorView::setFraming(int, const Framing& framing) {
    if (!item_) return;
    FramingSet framings = item_->framings();
    if (showLaneFraming(built_.get(), *player_, framings, framing)) item_->setFramings(framings);
}

void EditorView::loadSensorsIfNeeded() {
    if (item_ && (DataLaneLayout::needsCameraData(laneKinds()) || model_.overlay().needsMotion()))
        item_->loadSensors();
}

bool EditorView::hasRide() const {
    return item_ && item_->ride();
}

void EditorView::seek(double seconds) {
    player_->pause();
    playhead_.seek(seconds);
    refreshPlayhead();
}

void EditorView::step(int frames) {
    // A ride removed while its workspace waits unseen leaves nothing to act on.
    if (!hasRide()) return;
    player_->pause();
    const auto& ride = *item_->ride();
    playhead_.seek(Transport::stepTarget(playhead_.value(), frames, ride.frameRate(), ride.duration()));
    refreshPlayhead();
}

void EditorView::nudge(double seconds) {
    if (!hasRide()) return;
    player_->pause();
    playhead_.seek(Transport::nudgeTarget(playhead_.value(), seconds, item_->ride()->duration()));
    refreshPlayhead();
}

void EditorView::togglePlay() {
    if (!hasRide()) return;
    if (player_->rate() != 0) {
        player_->pause();
        return;
    }
    if (Transport::restartsFromZero(playhead_.value(), item_->ride()->duration())) playhead_.seek(0);
    player_->play();
    refreshPlayhead();
}

void EditorView::setIn() {
    if (!hasRide()) return;
    item_->setClipStart(ClipMarks::inAt(playhead_.value(), item_->clipEnd(), item_->ride()->duration()));
}

void EditorView::setOut() {
    if (!hasRide()) return;
    item_->setClipEnd(ClipMarks::outAt(playhead_.value(), item_->clipStart(), item_->ride()->duration()));
}

void EditorView::playClip() {
    if (!hasRide()) return;
    playhead_.seek(item_->clipStart());
    player_->play();
    refreshPlayhead();
}

void EditorView::handleDrag(bool dragging) {
    if (dragging) stableClip_ = item_->clip();
    handleDragging_ = dragging;
    requestBuild();
}

void EditorView::setCropping(bool on) {
    if (on == cropping_) return;
    cropping_ = on;
    if (on) {
        player_->pause();
        movingWidgets_ = false;
    }
    applyAdjust();
    refreshModes();
    refreshPanelHeight();
}

void EditorView::setMovingWidgets(bool on) {
    if (on == movingWidgets_) return;
    movingWidgets_ = on;
    if (on) {
        player_->pause();
        if (cropping_) {
            cropping_ = false;
            applyAdjust();
        }
    }
    refreshModes();
    refreshPanelHeight();
}

void EditorView::refreshModes() {
    if (!item_) return;
    const ExportPreset preset = previewPreset(model_.presetID());
    area_->setAspect(QSizeF(static_cast<double>(preset.width), static_cast<double>(preset.height)));
    cropButton_->setToolTip(tr("Choose which part of the picture fills the %1 frame (C)")
                                .arg(QString::fromStdString(preset.name)));
    for (auto [button, on] : {std::pair{cropButton_, cropping_}, std::pair{widgetsButton_, movingWidgets_},
                              std::pair{beforeAfterButton_, model_.beforeAfter()}}) {
        const QSignalBlocker block(button);
        button->setChecked(on);
    }
    beforeAfter_->setVisible(model_.beforeAfter() && !cropping_ && !movingWidgets_);

    std::vector<CropLane> lanes;
    if (built_ && !built_->lanes.empty()) {
        const LaneGeometry& geometry = built_->lanes.front();
        lanes.push_back(CropLane{0, QString::fromStdString(item_->ride()->name()),
                                 color(model_.overlay().accent), geometry,
                                 item_->framings().framing(geometry.rect.width, geometry.rect.height)});
    }
    const QSizeF renderSize =
        built_ ? QSizeF(built_->renderSize.width, built_->renderSize.height)
               : QSizeF(static_cast<double>(preset.width), static_cast<double>(preset.height));
    cropOverlay_->setLanes(renderSize, lanes);
    cropOverlay_->setVisible(cropping_);
    cropBar_->setLanes(lanes);
    cropBar_->setVisible(cropping_);

    const bool widgetsShown = movingWidgets_ && built_ && built_->widgetArea;
    if (widgetsShown)
        widgetOverlay_->setInputs(renderSize, *built_->widgetArea, built_->widgetsAt(0), model_.overlay());
    widgetOverlay_->setVisible(widgetsShown);
    widgetBar_->setConfig(model_.overlay());
    widgetBar_->setVisible(movingWidgets_);
}

void EditorView::refreshPlayhead() {
    if (!item_ || !item_->ride()) return;
    const auto& ride = *item_->ride();
    transport_->setState(playhead_.value(), ride.frameRate(), ride.duration(), player_->isPlaying(),
                         item_->clip());
    inspector_->setPlayhead(playhead_.value());
    strip_->setPlayhead(playhead_.value());
}

void EditorView::refreshStrip() {
    if (!item_ || !item_->ride()) return;
    TrimStrip::Inputs inputs;
    inputs.ride = item_->ride();
    for (const auto& sample : item_->speedSamples())
        inputs.speed.push_back({sample.time, sample.speed, sample.segment});
    inputs.filmstrip = FilmstripCache::of(item_, item_->cameraRide());
    inputs.range = item_->clip();
    inputs.playhead = playhead_.value();
    inputs.laneKinds = laneKinds();
    inputs.lanes = item_->lanes();
    inputs.lanesLoading = item_->sensorsLoading();
    inputs.laneAccent = color(model_.overlay().accent);
    inputs.fillHeight = panelHeight() - headerHeight_ - 26;
    for (const auto& use : model_.timelineUses(*item_))
        inputs.used.push_back({use.id, use.number, use.range});

    TrimClipActions actions;
    std::vector<ClosedRange> ranges;
    const auto uses = model_.timelineUses(*item_);
    for (const auto& use : uses)
        ranges.push_back(use.range);
    if (auto match = ClipMarks::matchingUse(ranges, item_->clipStart(), item_->clipEnd())) {
        actions.onTimeline = uses[*match].number;
        actions.showOnTimeline = [this, id = uses[*match].id] { model_.showInTimeline(id); };
    }
    actions.add = [this] {
        if (item_) model_.addToTimeline(*item_, false);
    };
    const auto& timeline = model_.timeline();
    for (size_t i = 0; i < timeline.size(); ++i) {
        if (model_.selectedClipID() && timeline[i].id == *model_.selectedClipID()) {
            actions.selectedNumber = static_cast<int64_t>(i + 1);
            actions.addAfterSelected = [this] {
                if (item_) model_.addToTimeline(*item_, true);
            };
            break;
        }
    }
    actions.play = [this] { playClip(); };
    inputs.clipActions = actions;
    strip_->setInputs(std::move(inputs));
}

PanelHeight EditorView::panelMetrics() const {
    const JSON* saved = model_.settings().defaults().value(panelHeightKey);
    const double savedHeight = saved && saved->is_number() ? saved->get<double>() : 0;
    return PanelHeight{headerHeight_, laneKinds(), std::isfinite(savedHeight) ? savedHeight : 0, cropping_};
}

double EditorView::panelHeight() const {
    const double total = main_->height() - (toolbar_ ? toolbar_->height() : 0);
    return panelMetrics().height(total);
}

void EditorView::refreshPanelHeight() {
    const double measured = transport_->sizeHint().height() + clipBar_->sizeHint().height();
    if (measured > 0) headerHeight_ = measured;
    const int height = static_cast<int>(std::round(panelHeight()));
    if (bottomPanel_->height() != height) bottomPanel_->setFixedHeight(height);
    refreshStrip();
}

void EditorView::refreshLanesMenu() {
    QMenu* menu = lanesButton_->menu();
    menu->clear();
    for (const LaneGroup& group : laneGroups()) {
        menu->addSection(tr(group.name));
        for (DataLaneKind kind : group.kinds) {
            QAction* action = menu->addAction(qText(title(kind)));
            action->setCheckable(true);
            action->setChecked(model_.visibleLanes().contains(kind));
            connect(action, &QAction::toggled, this, [this, kind](bool on) {
                auto lanes = model_.visibleLanes();
                if (on) {
                    lanes.insert(kind);
                } else {
                    lanes.erase(kind);
                }
                model_.setVisibleLanes(lanes);
            });
        }
    }
    menu->addSeparator();
    menu->addAction(tr("Show All"), this, [this] {
        model_.setVisibleLanes(std::set<DataLaneKind>(allDataLaneKinds.begin(), allDataLaneKinds.end()));
    });
    menu->addAction(tr("Hide All"), this, [this] { model_.setVisibleLanes({}); });
    menu->addSeparator();
    auto openTab = [this](EditorInspectorTab tab) {
        if (model_.editorInspectorTab() != tab) model_.setEditorInspectorTab(tab);
        inspectorButton_->setChecked(true);
    };
    menu->addAction(tr("All Sensor Data…"), this, [openTab] { openTab(EditorInspectorTab::data); });
    if (item_ && !item_->engine()) {
        if (SheetPresenters::of(model_).shows(SheetPresenters::Sheet::engine))
            menu->addAction(tr("Analyze Engine Sound…"), this, [this] {
                if (item_) model_.askToAnalyzeEngine({item_.data()});
            });
    } else {
        menu->addAction(tr("Tune Engine Reading…"), this, [openTab] { openTab(EditorInspectorTab::engine); });
    }
}

void EditorView::showExport() {
    if (!item_ || !item_->ride()) return;
    const auto ride = item_->ride();
    const QString title = QStringLiteral("%1 · clip %2–%3")
                              .arg(QString::fromStdString(ride->name()), clock(item_->clipStart(), false),
                                   clock(item_->clipEnd(), false));
    ExportSheet::Make make = [recipe = model_.singleRide(*item_)](const ExportPreset& preset,
                                                                  std::stop_token stop) {
        const auto request =
            recipe.request(preset, static_cast<double>(preset.width), static_cast<double>(preset.height));
        return CompositionFactory::single(request, stop);
    };
    auto* sheet = new ExportSheet(
        model_, QStringLiteral("edit:") + QString::fromStdString(item_->id().text()), title,
        item_->clipEnd() - item_->clipStart(), QString::fromStdString(ride->name()), make, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void EditorView::publish() {
    if (!item_ || !item_->ride()) return;
    const auto urls = item_->ride()->urls();
    if (urls.empty()) return;
    model_.posts().setNewPostRequest(
        NewPostRequest{UUID::random(), PublishPost::Source::clip(urls.front().string(), item_->clipStart(),
                                                                 item_->clipEnd())});
}

void EditorView::readLaunchOptions() {
    const QStringList arguments = QApplication::arguments();
    if (arguments.contains(QStringLiteral("--move-widgets"))) setMovingWidgets(true);
    if (auto zoom = zoomLaunchOption(arguments); zoom && item_ && item_->ride()) {
        viewport_->setSpan(*zoom, item_->clipStart(), item_->ride()->duration());
        viewport_->setStart(std::max(0.0, item_->clipStart() - *zoom * 0.25));
    }
}

void EditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshPanelHeight();
    if (shown_) return;
    shown_ = true;
    readLaunchOptions();
}

void EditorView::hideEvent(QHideEvent* event) {
    // A workspace that waits unseen stays silent.
    player_->pause();
    QWidget::hideEvent(event);
}

void EditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshPanelHeight();
}

} // namespace vexa::app
