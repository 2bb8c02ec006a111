/*
 * Builds the workspace for editing one ride and keeps its parts in step: toolbar, preview, resize
 * handle, transport, clip bar and filmstrip, beside the inspector. Input from those parts is
 * written to the ride item or the model, whose signals then come back through connectModel to the
 * refresh functions and, where the picture must be composed anew, to requestBuild. The constructor
 * makes the parts first, then connects signals and keys, then pulls the first state. The item is
 * tested before use because a ride can be removed while its editor still exists.
 */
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
#include "app/Edit/EditorInspector.h"
#include "app/Edit/LanesMenu.h"
#include "app/Edit/PanelResizeHandle.h"
#include "app/Edit/TransportBar.h"
#include "app/Files/ElidedLabel.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Preview/CropBar.h"
#include "app/Preview/CropOverlay.h"
#include "app/Preview/DataLaneLayout.h"
#include "app/Preview/FilmstripCache.h"
#include "app/Preview/InspectorColumn.h"
#include "app/Preview/LiveLane.h"
#include "app/Preview/PlayerView.h"
#include "app/Preview/PreviewArea.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/PreviewPlayhead.h"
#include "app/Preview/PreviewSize.h"
#include "app/Preview/Transport.h"
#include "app/Preview/TrimStrip.h"
#include "app/Preview/TrimViewport.h"
#include "app/Preview/WidgetLayoutBar.h"
#include "app/Preview/WidgetLayoutOverlay.h"
#include "app/Preview/WorkspaceFrame.h"
#include "app/Preview/WorkspaceKeys.h"
#include "app/Style/EditIcons.h"
#include "app/Style/ToolbarButton.h"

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
#include <algorithm>
#include <cmath>

namespace vexa::app {

namespace {

// Written by the resize handle and read by panelMetrics; a stored 0 counts the same as no stored
// height.
const char* const panelHeightKey = "editorPanelHeight";

QString clock(double seconds, bool tenths) {
    return QString::fromStdString(TimeFormat::clock(seconds, tenths));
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

// The model must have a selected ride when this is called. The view stays with that ride and does
// not follow later selections.
EditorView::EditorView(AppModel& model, EditorInspector::EngineTab engineTab, QWidget* parent)
    : EditorView(model, *model.selectedRide(), std::move(engineTab), parent) {}

EditorView::EditorView(AppModel& model, RideItem& item, EditorInspector::EngineTab engineTab, QWidget* parent)
    : QWidget(parent), model_(model), item_(&item) {
    preview_ = new KeyedPreview<BuildKey>(model_, previewLanes(), this);
    viewport_ = new TrimViewport(this);

    inspector_ = new EditorInspector(model_, item, std::move(engineTab));
    // The inspector is made without a parent and handed to the frame here. main_ must be set
    // before the toolbar, the handle and the bottom panel are made, as it is their parent.
    const WorkspaceFrame frame = frameWorkspace(*this, inspector_);
    inspectorColumn_ = frame.inspector;
    main_ = frame.main;
    QVBoxLayout* column = frame.column;
    buildToolbar(column);

    preview_->addBeforeAfter([this] { applyAdjust(); });
    preview_->addTo(*column);
    // dy is taken from the height at the drag's start, not from the last move: starting at 300, a
    // dy of -40 asks for 340 and a dy of 40 for 260, before the clamp. The second callback forgets
    // the start height so that the next drag measures its own; the third stores 0, which drops the
    // chosen height.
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

    // A change of look or adjustments requests no build, so a newly installed preview has to be
    // given the current ones here.
    connect(preview_, &PreviewWorkspace::installed, this, [this] {
        applyAdjust();
        refreshModes();
    });
    connect(preview_, &PreviewWorkspace::playheadChanged, this, &EditorView::refreshPlayhead);
    // Cropping is one of the inputs of panelMetrics, so a change of mode can change the panel's
    // height too.
    connect(preview_, &PreviewWorkspace::modesChanged, this, [this] {
        applyAdjust();
        refreshModes();
        refreshPanelHeight();
    });
    connectModel();

    // Comes after buildBottomPanel, because the transport, the clip bar and the strip are asked
    // for their keys.
    addKeys();
    // A removed ride's editor lingers until its deferred delete: nothing in it
    // may act on the ride meanwhile, by key or by click.
    connect(&item, &QObject::destroyed, this, [this] {
        for (QAction* action : findChildren<QAction*>())
            action->setEnabled(false);
        setEnabled(false);
        preview_->pause();
    });

    // The signals connected above report later changes only, so the first state is pulled by hand.
    // The panel's height waits for showEvent.
    refreshModes();
    refreshStrip();
    refreshPlayhead();
    requestBuild();
    loadSensorsIfNeeded();
}

EditorView::~EditorView() = default;

// The crop callback reads preview_, which is assigned only after the preview's constructor
// returns, so it must not be called during that construction. Until a build with a lane exists it
// gives an empty list. A single ride has one lane, numbered 0, and its framing is looked up by the
// size of that lane's rectangle.
PreviewWorkspace::Lanes EditorView::previewLanes() {
    return {
        .crop =
            [this] {
                std::vector<CropLane> lanes;
                const auto& built = preview_->built();
                if (item_ && item_->ride() && built && !built->lanes.empty()) {
                    const LaneGeometry& geometry = built->lanes.front();
                    lanes.push_back(CropLane{
                        0, QString::fromStdString(item_->ride()->name()), color(model_.overlay().accent),
                        geometry, item_->framings().framing(geometry.rect.width, geometry.rect.height)});
                }
                return lanes;
            },
        .setFraming = [this](int lane, const Framing& framing) { setFraming(lane, framing); },
        .firstTime = [this] { return item_ ? item_->clipStart() : 0.0; },
        .movesWidgets = true,
    };
}

void EditorView::setCropping(bool on) {
    preview_->setCropping(on);
}

void EditorView::setMovingWidgets(bool on) {
    preview_->setMovingWidgets(on);
}

void EditorView::addKeys() {
    transport_->addKeys(*this);
    clipBar_->addKeys(*this);
    preview_->addKeys(*this, {.playPause = false, .modes = {strip_->trimMode()}});
    addWorkspaceKey(*this, tr("Before/After"), Qt::Key_Backslash,
                    [this] { model_.setBeforeAfter(!model_.beforeAfter()); });
    // The test keeps a second press from beginning the trim again while one is under way.
    addWorkspaceKey(*this, tr("Trim"), Qt::CTRL | Qt::Key_T, [this] {
        if (!strip_->isTrimming()) strip_->begin();
    });
    keepNavigationKeys(*inspector_);
}

void EditorView::buildToolbar(QVBoxLayout* column) {
    toolbar_ = new QWidget(main_);
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);
    // The tools give up their texts before the ride's name is cut; only a very long
    // name is shortened.
    auto* title = new ElidedLabel(toolbar_, Qt::ElideRight);
    title->setObjectName(QStringLiteral("rideTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setFullText(item_ && item_->ride() ? QString::fromStdString(item_->ride()->name()) : QString());
    // The least width is the whole name or 28 average characters, whichever is smaller. At 7
    // pixels a character the limit is 196: a name 120 wide keeps all of its 120, and one 400 wide
    // may be cut down to 196.
    title->setMinimumWidth(std::min(title->sizeHint().width(), title->fontMetrics().averageCharWidth() * 28));
    row->addWidget(title);
    row->addSpacing(16); // keeps the name clear of the first tool when the row is full
    row->addStretch(1);
    cropButton_ = toolButton(toolbar_, tr("Crop"), QStringLiteral("view-fullscreen"), QString());
    widgetsButton_ = toolButton(toolbar_, tr("Widgets"), QStringLiteral("view-grid"),
                                tr("Move widgets around the frame (W)"));
    preview_->bindModeButtons(cropButton_, widgetsButton_);
    beforeAfterButton_ = toolButton(toolbar_, tr("Before/After"), QStringLiteral("view-dual"),
                                    tr("Compare with the original picture: drag the divider (\\)"));
    beforeAfterButton_->setCheckable(true);
    // The button only tells the model; the model's signal then updates the preview and, through
    // refreshModes, the button's own state.
    connect(beforeAfterButton_, &QToolButton::toggled, this, [this](bool on) { model_.setBeforeAfter(on); });
    auto* exportButton = toolButton(toolbar_, tr("Export"), QStringLiteral("document-send"),
                                    tr("Export just this clip for YouTube, Facebook or Instagram"));
    connect(exportButton, &QToolButton::clicked, this, &EditorView::showExport);
    auto* publishButton =
        toolButton(toolbar_, tr("Publish"), QStringLiteral("mail-send"),
                   tr("Make posts of this clip for YouTube, Instagram, Facebook or Strava"));
    connect(publishButton, &QToolButton::clicked, this, &EditorView::publish);
    // Decided once, when the toolbar is built.
    publishButton->setVisible(SheetPresenters::of(model_).shows(SheetPresenters::Sheet::newPost));
    lanesButton_ = toolButton(toolbar_, tr("Lanes"), QStringLiteral("view-continuous"),
                              tr("Show sensor data from the camera as lanes under the filmstrip"));
    lanesButton_->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty and is filled each time it is about to open, so it needs no refresh
    // when lanes or sensor data change.
    lanesButton_->setMenu(new QMenu(lanesButton_));
    connect(lanesButton_->menu(), &QMenu::aboutToShow, this, &EditorView::refreshLanesMenu);
    inspectorButton_ = toolButton(toolbar_, tr("Inspector"), QStringLiteral("sidebar-show-right"), QString());
    inspectorButton_->setCheckable(true);
    inspectorButton_->setChecked(true);
    connect(inspectorButton_, &QToolButton::toggled, this,
            [this](bool on) { inspectorColumn_->setVisible(on); });
    const QList<QToolButton*> tools = {cropButton_,   widgetsButton_, beforeAfterButton_, exportButton,
                                       publishButton, lanesButton_,   inspectorButton_};
    for (QToolButton* tool : tools)
        row->addWidget(tool);
    dropTextsWhenNarrow(toolbar_, tools);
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
    // The strip holds no clip of its own that counts: a dragged range goes to the item, and the
    // item's signals bring it back through refreshStrip. The item is tested because the strip can
    // outlive it.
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
    // The fixed vertical policy holds both bars at their size hints, which refreshPanelHeight adds
    // up as the header's height. The stretch at the end of the panel takes up what the strip
    // leaves.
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
    // Either end can change the overlay's scales, the strip's range and the range shown by the
    // transport, hence all three calls.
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
    // Adjustments go straight to the preview that is already there, without a new build.
    connect(&item, &RideItem::adjustChanged, this, &EditorView::applyAdjust);
    connect(&item, &RideItem::framingsChanged, this, &EditorView::refreshModes);
    // A new overlay can need motion data that has not been asked for yet, and its accent colours
    // both the strip's lanes and the crop lane.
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
    // A lane switched on may need camera data, and the set of lanes is an input of the panel's
    // height.
    connect(&model_, &AppModel::visibleLanesChanged, this, [this] {
        loadSensorsIfNeeded();
        refreshStrip();
        refreshPanelHeight();
    });
    // The strip shows the clip's number on the timeline and offers to add after the selected clip,
    // so both signals concern it.
    connect(&model_, &AppModel::timelineChanged, this, &EditorView::refreshStrip);
    connect(&model_, &AppModel::selectedClipIDChanged, this, &EditorView::refreshStrip);
}

// Goes through the fixed list instead of the model's set, so lanes keep one order however they
// were switched on.
std::vector<DataLaneKind> EditorView::laneKinds() const {
    std::vector<DataLaneKind> kinds;
    for (DataLaneKind kind : allDataLaneKinds) {
        if (model_.visibleLanes().contains(kind)) kinds.push_back(kind);
    }
    return kinds;
}

// While a trim handle is held, the key keeps the clip from the drag's start, so the moving range
// does not ask for a new build at each step. Dragging Out from 20 to 25 on a clip from 10 leaves
// the key at 10–20; on release it becomes 10–25. The caller must have checked the item.
BuildKey EditorView::buildKey() const {
    const ClosedRange clip = handleDragging_ && stableClip_ ? *stableClip_ : item_->clip();
    return BuildKey{rideStamp(*item_), clip.lower, clip.upper, model_.overlay(), model_.presetID()};
}

void EditorView::requestBuild() {
    if (!item_ || !item_->ride()) return;
    const ExportPreset preset = previewPreset(model_.presetID());
    const QSize size = previewRenderSize(preset.width, preset.height);
    auto request = model_.singleRide(*item_).request(preset, size.width(), size.height());
    // The preview holds the whole ride; the overlay still follows In and Out.
    request.playback = ClosedRange{0, item_->ride()->duration()};
    // The closure carries the finished request by value and uses neither the view nor the item, so
    // it does not matter what happens to them before it runs.
    preview_->request(buildKey(),
                      [request](std::stop_token stop) { return CompositionFactory::single(request, stop); });
}

void EditorView::applyAdjust() {
    if (!item_) return;
    preview_->showAdjust(model_.look().combined(item_->adjust()));
}

// The framings are changed on a copy, which is stored only if showLaneFraming returns true.
// Storing it leads through framingsChanged to refreshModes. The lane's number is ignored because
// there is only one.
void EditorView::setFraming(int, const Framing& framing) {
    if (!item_) return;
    FramingSet framings = item_->framings();
    if (showLaneFraming(built().get(), player(), framings, framing)) item_->setFramings(framings);
}

// Sensor data has two possible users, the visible lanes and an overlay that needs motion; if
// neither wants it, nothing is loaded.
void EditorView::loadSensorsIfNeeded() {
    if (item_ && (DataLaneLayout::needsCameraData(laneKinds()) || model_.overlay().needsMotion()))
        item_->loadSensors();
}

bool EditorView::hasRide() const {
    return item_ && item_->ride();
}

void EditorView::seek(double seconds) {
    preview_->pause();
    preview_->seek(seconds);
}

void EditorView::step(int frames) {
    // A ride removed while its workspace waits unseen leaves nothing to act on.
    if (!hasRide()) return;
    preview_->pause();
    const auto& ride = *item_->ride();
    // A preset's lower rate previews every other frame of a fast ride: a step moves
    // by the frames the picture shows, since a seek lands on the start of one.
    const double rate = built() ? std::min(ride.frameRate(), built()->frameRate) : ride.frameRate();
    // For a 60 fps ride in a 30 fps build the rate passed on is 30; before the first build it is
    // the ride's own 60.
    preview_->seek(Transport::stepTarget(playhead(), frames, rate, ride.duration()));
}

void EditorView::nudge(double seconds) {
    if (!hasRide()) return;
    preview_->pause();
    preview_->seek(Transport::nudgeTarget(playhead(), seconds, item_->ride()->duration()));
}

void EditorView::togglePlay() {
    if (hasRide()) preview_->togglePlay();
}

// The playhead may lie beyond Out: with Out at 20 and the playhead at 25, In becomes 19. The
// strip, the transport and the build follow through clipStartChanged.
void EditorView::setIn() {
    if (!hasRide()) return;
    item_->setClipStart(ClipMarks::inAt(playhead(), item_->clipEnd(), item_->ride()->duration()));
}

// The mirror of setIn: with In at 12 and the playhead at 5, Out becomes 13, provided the ride is
// that long.
void EditorView::setOut() {
    if (!hasRide()) return;
    item_->setClipEnd(ClipMarks::outAt(playhead(), item_->clipStart(), item_->ride()->duration()));
}

void EditorView::playClip() {
    if (!hasRide()) return;
    // Seeking comes first, so that playing begins at In wherever the playhead was.
    preview_->seek(item_->clipStart());
    player().play();
}

// The clip is stored before the flag is set, since buildKey reads both. On release the flag is
// cleared first, so the build requested here takes the range as it was left.
void EditorView::handleDrag(bool dragging) {
    if (dragging) stableClip_ = item_->clip();
    handleDragging_ = dragging;
    requestBuild();
}

void EditorView::refreshModes() {
    if (!item_) return;
    const ExportPreset preset = previewPreset(model_.presetID());
    cropButton_->setToolTip(tr("Choose which part of the picture fills the %1 frame (C)")
                                .arg(QString::fromStdString(preset.name)));
    {
        // The button is following the model here; without the blocker, setChecked would write the
        // value back to it.
        const QSignalBlocker block(beforeAfterButton_);
        beforeAfterButton_->setChecked(model_.beforeAfter());
    }
    preview_->refreshModes();
}

// The light path for a moving playhead: it hands on the time and leaves the strip's samples, lanes
// and uses as they are, where refreshStrip would gather them all again.
void EditorView::refreshPlayhead() {
    if (!item_ || !item_->ride()) return;
    const auto& ride = *item_->ride();
    transport_->setState(playhead(), ride.frameRate(), ride.duration(), player().isPlaying(), item_->clip());
    inspector_->setPlayhead(playhead());
    strip_->setPlayhead(playhead());
}

// Collects everything the strip shows into one fresh set of inputs, so callers need not know which
// part changed. Without a ride the strip keeps what it had.
void EditorView::refreshStrip() {
    if (!item_ || !item_->ride()) return;
    TrimStrip::Inputs inputs;
    inputs.ride = item_->ride();
    for (const auto& sample : item_->speedSamples())
        inputs.speed.push_back({sample.time, sample.speed, sample.segment});
    inputs.filmstrip = FilmstripCache::of(item_, item_->cameraRide());
    inputs.range = item_->clip();
    inputs.playhead = playhead();
    inputs.laneKinds = laneKinds();
    inputs.lanes = item_->lanes();
    inputs.lanesLoading = item_->sensorsLoading();
    inputs.laneAccent = color(model_.overlay().accent);
    // The strip gets what the two bars leave of the panel, less a fixed 26: a panel of 300 with a
    // header of 84 gives 190. headerHeight_ has to be up to date for this, which is why
    // refreshPanelHeight measures before it calls here.
    inputs.fillHeight = panelHeight() - headerHeight_ - 26;
    for (const auto& use : model_.timelineUses(*item_))
        inputs.used.push_back({use.id, use.number, use.range});

    TrimClipActions actions;
    std::vector<ClosedRange> ranges;
    // ranges is filled in the order of uses, so the index found by matchingUse is valid for both.
    // Without a match, onTimeline and showOnTimeline stay unset.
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
    // Looks through the whole timeline for the selected clip, and numbers count from 1: a clip at
    // index 2 is number 3. If nothing is selected or the clip is not found, there is no action for
    // adding after it.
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

// Made anew at each call, so it reflects the lanes, the crop mode and the stored height of the
// moment. A stored value that is absent, not a number or not finite is read as 0.
PanelHeight EditorView::panelMetrics() const {
    const JSON* saved = model_.settings().defaults().value(panelHeightKey);
    const double savedHeight = saved && saved->is_number() ? saved->get<double>() : 0;
    return PanelHeight{headerHeight_, laneKinds(), std::isfinite(savedHeight) ? savedHeight : 0,
                       isCropping()};
}

// The toolbar sits in the same column, so its height is taken off before the rest is shared out.
double EditorView::panelHeight() const {
    const double total = main_->height() - (toolbar_ ? toolbar_->height() : 0);
    return panelMetrics().height(total);
}

// The order matters: the header is measured first because panelHeight uses it, and the strip comes
// last because its fill height depends on both. A sum of 0 keeps the earlier header height, and an
// unchanged panel height is not set again, which spares a layout pass.
void EditorView::refreshPanelHeight() {
    const double measured = transport_->sizeHint().height() + clipBar_->sizeHint().height();
    if (measured > 0) headerHeight_ = measured;
    const int height = static_cast<int>(std::round(panelHeight()));
    if (bottomPanel_->height() != height) bottomPanel_->setFixedHeight(height);
    refreshStrip();
}

void EditorView::refreshLanesMenu() {
    fillLanesMenu(*lanesButton_->menu(), model_, item_, [this](EditorInspectorTab tab) {
        if (model_.editorInspectorTab() != tab) model_.setEditorInspectorTab(tab);
        // Checking the button opens the inspector column through its toggled signal; if it is
        // checked already, nothing happens.
        inspectorButton_->setChecked(true);
    });
}

void EditorView::showExport() {
    if (!item_ || !item_->ride()) return;
    const auto ride = item_->ride();
    const QString title = QStringLiteral("%1 · clip %2–%3")
                              .arg(QString::fromStdString(ride->name()), clock(item_->clipStart(), false),
                                   clock(item_->clipEnd(), false));
    // The recipe is taken now and owned by the closure, so the export keeps the clip as it was
    // when the sheet was opened. Unlike requestBuild, it uses the preset's full size and sets no
    // playback range.
    PreviewWorkspace::Make make = [recipe = model_.singleRide(*item_)](const ExportPreset& preset,
                                                                       std::stop_token stop) {
        const auto request =
            recipe.request(preset, static_cast<double>(preset.width), static_cast<double>(preset.height));
        return CompositionFactory::single(request, stop);
    };
    preview_->showExport(QStringLiteral("edit:") + QString::fromStdString(item_->id().text()), title,
                         item_->clipEnd() - item_->clipStart(), QString::fromStdString(ride->name()), make);
}

void EditorView::publish() {
    if (!item_ || !item_->ride()) return;
    const auto urls = item_->ride()->urls();
    // The first URL stands for the ride in the post's source, so without one there is nothing to
    // publish.
    if (urls.empty()) return;
    // A fresh id makes two requests for the same clip distinct.
    model_.posts().setNewPostRequest(
        NewPostRequest{UUID::random(), PublishPost::Source::clip(urls.front().string(), item_->clipStart(),
                                                                 item_->clipEnd())});
}

void EditorView::readLaunchOptions() {
    const QStringList arguments = QApplication::arguments();
    if (arguments.contains(QStringLiteral("--move-widgets"))) setMovingWidgets(true);
    // The start is set a quarter of the span before In: with a zoom of 40 and In at 100 the view
    // begins at 90. With In at 5 that would be -5, so it begins at 0.
    if (auto zoom = zoomLaunchOption(arguments); zoom && item_ && item_->ride()) {
        viewport_->setSpan(*zoom, item_->clipStart(), item_->ride()->duration());
        viewport_->setStart(std::max(0.0, item_->clipStart() - *zoom * 0.25));
    }
}

void EditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshPanelHeight();
    // The height is worked out at each showing, but the launch options count only at the first;
    // otherwise returning to the workspace would undo the user's own zoom and modes.
    if (shown_) return;
    shown_ = true;
    readLaunchOptions();
}

void EditorView::hideEvent(QHideEvent* event) {
    // A workspace that waits unseen stays silent.
    preview_->pause();
    QWidget::hideEvent(event);
}

void EditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The panel's height is clamped against the space in the main column, so it is worked out
    // again with each new size.
    refreshPanelHeight();
}

} // namespace vexa::app
