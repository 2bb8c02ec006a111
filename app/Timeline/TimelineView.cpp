/*
 * Runs the Timeline workspace: a preview of the montage, the strip of clips under it and an editor
 * for the selected clip. Model changes meet in scheduleRefresh(), which folds a burst of them into
 * one refresh(); that brings the buttons, strip and editor up to date and ends in requestBuild(),
 * which does nothing while the build key is unchanged. A build works from its own copy of the
 * recipe, and the preview's playhead feeds back into the strip. Picking a clip, cropping and the
 * launch options work through the model's selection and the preview's seek().
 */
#include "app/Timeline/TimelineView.h"

#include "app/Core/AppModel.h"
#include "app/Core/Task.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Preview/InspectorColumn.h"
#include "app/Preview/LiveLane.h"
#include "app/Preview/PreviewArea.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/PreviewSize.h"
#include "app/Preview/TrimStrip.h"
#include "app/Preview/WidgetLayoutBar.h"
#include "app/Preview/WidgetLayoutOverlay.h"
#include "app/Preview/WorkspaceFrame.h"
#include "app/Preview/WorkspaceKeys.h"
#include "app/Style/EmptyPanel.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/ToolbarButton.h"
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

// Counted from applyLaunchOptions(); the launch does not count as settled while this wait runs.
constexpr int selectClipDelayMilliseconds = 2000;
// The longest the cards' pictures wait for the preview's first frame.
constexpr int picturesWaitMilliseconds = 5000;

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

TimelineView::TimelineView(AppModel& model, QWidget* parent, Montage montage, int buildWaitMilliseconds)
    : QWidget(parent), model_(model), montage_(std::move(montage)) {
    // An empty function means the caller brought no way to make the montage, so the factory does
    // it. requestBuild() copies whichever is set into the builds it asks for.
    if (!montage_)
        montage_ = [](const CompositionFactory::MontageRequest& request, std::stop_token stop) {
            return CompositionFactory::montage(request, stop);
        };
    setObjectName(QStringLiteral("timelineView"));
    // Made first because requestBuild() below uses it at once. The strip does not exist yet at
    // that first request, which is why requestBuild() tests strip_.
    preview_ =
        new KeyedPreview<timeline::TimelineBuildKey>(model_, previewLanes(), this, buildWaitMilliseconds);
    // The preview builds while the rest of the view is made, and the player opens it
    // while the view is shown.
    requestBuild();
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &TimelineView::refresh);
    selectClipTimer_ = new QTimer(this); // dies with the view
    selectClipTimer_->setSingleShot(true);
    connect(selectClipTimer_, &QTimer::timeout, this, [this] {
        // The timeline may have changed in the 2 s: the clip is looked up again.
        if (!selectClipNumber_) return;
        if (const auto t = timeline::selectClipTime(timeline::clipTiming(model_), *selectClipNumber_)) {
            preview_->seek(*t);
        }
        // Asked even when there was nothing to seek, since the preview may have settled long ago
        // and send no further signal. A single-shot timer is already inactive in its own timeout,
        // so isLaunchSettled() no longer waits for it.
        reportLaunchSettled();
    });

    // The inspector's many rows wait for the turn after the view first shows.
    const WorkspaceFrame frame = frameWorkspace(*this, [this] { return makeInspector(); });
    // Set before makeToolbar(), which ties the settings button to this column.
    inspectorColumn_ = frame.inspector;
    frame.column->addWidget(makeToolbar());
    stack_ = new QStackedWidget(frame.main);
    empty_ = makeEmptyState();
    content_ = makeContent();
    stack_->addWidget(empty_);
    stack_->addWidget(content_);
    frame.column->addWidget(stack_, 1);

    addKeys();

    // Connected after makeContent(), as the handler uses the strip made there.
    connect(preview_, &PreviewWorkspace::playheadChanged, this, [this] { strip_->setPlayhead(playhead()); });
    connect(preview_, &PreviewWorkspace::settled, this, &TimelineView::reportLaunchSettled);
    connectModel();
    connectItems();
    // Called directly and not through the timer, so buttons, strip and editor are right before the
    // view is first shown.
    refresh();
    holdPicturesForFirstFrame();
}

void TimelineView::holdPicturesForFirstFrame() {
    // The cards' pictures read and decode as much as the first frame does: they wait
    // for it (or for an error, or a while at most), so the preview comes first on a few cores.
    auto letGo = [this] { strip_->letPicturesLoad(); };
    // The three triggers have the strip as their context, so Qt drops them along with it.
    // Whichever fires first lets the pictures go; letPicturesLoad() ignores the rest.
    connect(&player(), &PreviewPlayer::frameChanged, strip_, letGo, Qt::SingleShotConnection);
    connect(&preview_->runs(), &PreviewRuns::errorChanged, strip_, letGo, Qt::SingleShotConnection);
    QTimer::singleShot(picturesWaitMilliseconds, strip_, letGo);
}

TimelineView::~TimelineView() = default;

PreviewWorkspace::Lanes TimelineView::previewLanes() {
    return {
        .crop =
            [this] {
                std::vector<CropLane> lanes;
                // At most one lane can be cropped, the selected clip's. There is none before a
                // montage is built or when the video leaves the clip out.
                if (const auto selected = selectedLane()) {
                    const TimelineClip& clip = model_.timeline()[selected->index];
                    const auto& rect = selected->lane.rect;
                    // The lane is numbered by the clip's place in the timeline, not among the
                    // built lanes; setFraming() compares that number with the selection.
                    lanes.push_back(CropLane{static_cast<int>(selected->index),
                                             tr("Clip %1").arg(selected->index + 1),
                                             color(model_.overlay().accent), selected->lane,
                                             clip.framings.framing(rect.width, rect.height)});
                }
                return lanes;
            },
        .setFraming = [this](int lane, const Framing& framing) { setFraming(lane, framing); },
        .enterCrop = [this] { showSelectedClip(); },
        .movesWidgets = true,
    };
}

void TimelineView::setCropping(bool on) {
    preview_->setCropping(on);
}

void TimelineView::setMovingWidgets(bool on) {
    preview_->setMovingWidgets(on);
}

void TimelineView::togglePlay() {
    preview_->togglePlay();
}

void TimelineView::addKeys() {
    // The clip editor comes and goes with the selection: its trim mode is looked up each time.
    auto trimming = [this] { return trimmer_ && trimmer_->strip()->isTrimming(); };
    preview_->addKeys(*this, {.modes = {{trimming, [this] { trimmer_->strip()->keep(); },
                                         [this] { trimmer_->strip()->cancel(); }}}});
    // As in Edit, and as the empty state asks: the sidebar's chosen photo, or
    // the chosen ride's In–Out clip, goes to the end of the timeline.
    addWorkspaceKey(*this, tr("Add to Timeline"), Qt::Key_A, [this] {
        // A chosen photo goes before a chosen ride; with neither, the key does nothing.
        if (PhotoItem* photo = model_.photo(model_.selectedPhotoID()))
            model_.addToTimeline(*photo);
        else if (RideItem* ride = model_.selectedRide())
            model_.addToTimeline(*ride, false);
    });
    addWorkspaceKey(*this, tr("Delete Clip"), Qt::Key_Delete, [this] {
        // editor_ is null when the selected id is not in the timeline or its source is not found,
        // so the key then deletes nothing.
        if (model_.selectedClipID() && editor_) model_.deleteClip(*model_.selectedClipID());
    });
    addWorkspaceKey(*this, tr("Trim"), Qt::CTRL | Qt::Key_T, [this] {
        // A running trim is left alone, so pressing the key again does not begin it anew. With a
        // photo selected there is no trimmer.
        if (trimmer_ && !trimmer_->strip()->isTrimming()) trimmer_->strip()->begin();
    });
}

QWidget* TimelineView::makeInspector() {
    inspector_ = new TimelineInspector(model_);
    // The inspector is made after the first refresh() may have passed it by, so it takes the rides
    // here; later refreshes keep them current.
    inspector_->setRides(timelineRides());
    keepNavigationKeys(*inspector_);
    return inspector_;
}

TimelineInspector* TimelineView::inspector() {
    // Called for its effect: inspector_ stays null until the column's content has been made by
    // makeInspector().
    inspectorColumn_->content();
    return inspector_;
}

QWidget* TimelineView::makeToolbar() {
    auto* toolbar = new QWidget(this);
    QHBoxLayout* row = workspaceToolbar(toolbar, tr("Timeline"));
    cropButton_ = toolbarButton(toolbar, tr("Crop"), QStringLiteral("crop"), QString());
    widgetsButton_ = toolbarButton(toolbar, tr("Widgets"), QStringLiteral("square.on.square.dashed"),
                                   tr("Move widgets around the frame (W)"));
    preview_->bindModeButtons(cropButton_, widgetsButton_);
    exportButton_ = toolbarButton(toolbar, tr("Export"), QStringLiteral("square.and.arrow.up"), QString());
    connect(exportButton_, &QToolButton::clicked, this, &TimelineView::showExport);
    publishButton_ = publishToolbarButton(toolbar);
    connect(publishButton_, &QToolButton::clicked, this, &TimelineView::publish);
    inspectorButton_ = settingsToolbarButton(toolbar, inspectorColumn_);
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
    preview_->addTo(*column);
    auto* line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);
    // Made holding its pictures, the last argument; holdPicturesForFirstFrame() arranges when they
    // are let go.
    strip_ = new TimelineStrip(
        model_, [this](const UUID& id) { pick(id); }, content, true);
    column->addWidget(strip_);
    // Keeps the editor's place below the strip. refreshEditor() puts the trimmer or the photo
    // editor in it, or leaves it empty.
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
        // Runs at once while the refresh waits for its timer, so the new items are already
        // listened to when it comes.
        connect(&model_, signal, this, &TimelineView::connectItems);
        connect(&model_, signal, this, &TimelineView::scheduleRefresh);
    }
    connect(&model_, &AppModel::timelineChanged, this, &TimelineView::connectTimelinePhotos);
    connect(&model_, &AppModel::selectedClipIDChanged, this, [this] {
        // Outside crop mode a new selection leaves the playhead alone; pick() does its own
        // seeking.
        if (isCropping()) showSelectedClip();
    });
}

void TimelineView::connectItems() {
    // The old connections go first, or the rides that stay would gain another set whenever the
    // list changes.
    for (const auto& connection : itemConnections_)
        disconnect(connection);
    itemConnections_.clear();
    for (RideItem* ride : model_.rides()) {
        for (auto signal :
             {&RideItem::rideChanged, &RideItem::adjustChanged, &RideItem::sensorsLoadingChanged})
            itemConnections_.append(connect(ride, signal, this, &TimelineView::scheduleRefresh));
    }
    // The photos' items may be new ones under the same ids.
    for (const auto& [id, connection] : photoConnections_)
        disconnect(connection);
    // Emptied so that connectTimelinePhotos() finds nothing to keep and connects to the present
    // items.
    photoConnections_.clear();
    connectTimelinePhotos();
}

// Only a photo the timeline shows changes what it builds: a project of ten
// thousand photos made as many connections each time the view was made.
void TimelineView::connectTimelinePhotos() {
    // Builds the new set by moving over the connections of photos still in the timeline and
    // connecting those that are new. A photo used by several clips is connected once, and a ride's
    // id finds no photo and is passed over.
    std::map<UUID, QMetaObject::Connection> connections;
    for (const TimelineClip& clip : model_.timeline()) {
        if (connections.contains(clip.sourceID)) continue;
        if (auto kept = photoConnections_.extract(clip.sourceID))
            connections.insert(std::move(kept));
        else if (PhotoItem* photo = model_.photo(clip.sourceID))
            connections.emplace(clip.sourceID, connect(photo, &PhotoItem::adjustChanged, this,
                                                       &TimelineView::scheduleRefresh));
    }
    // What was not moved over belongs to photos that have left the timeline.
    for (const auto& [id, connection] : photoConnections_)
        disconnect(connection);
    photoConnections_ = std::move(connections);
}

void TimelineView::scheduleRefresh() {
    // A timer of 0 ms fires once the event loop has handled what is waiting, so changes made in
    // one go share a refresh. One already pending is left to run.
    if (!refreshTimer_->isActive()) refreshTimer_->start(0);
}

void TimelineView::refresh() {
    const bool hasClips = !model_.timeline().empty();
    stack_->setCurrentWidget(hasClips ? content_ : empty_);
    for (QWidget* w : {static_cast<QWidget*>(cropButton_), static_cast<QWidget*>(widgetsButton_),
                       static_cast<QWidget*>(exportButton_), static_cast<QWidget*>(publishButton_)})
        w->setEnabled(hasClips);
    for (QAction* action : {preview_->cropAction(), preview_->widgetsAction(), preview_->playAction()})
        action->setEnabled(hasClips);
    // The modes end with the last clip, because the buttons and actions that would switch them off
    // have just been disabled.
    if (!hasClips) {
        setCropping(false);
        setMovingWidgets(false);
    }
    cropButton_->setToolTip(timeline::cropHelp(previewPreset(model_.presetID())));
    strip_->setTiming(timeline::clipTiming(model_));
    if (inspector_) inspector_->setRides(timelineRides());
    refreshEditor();
    preview_->refreshModes();
    requestBuild();
}

void TimelineView::requestBuild() {
    const timeline::TimelineBuildKey key = timeline::buildKey(model_);
    // An equal key means nothing the montage is built from has changed, so the preview keeps what
    // it has.
    if (builder().key() && *builder().key() == key) return;
    // An overlay that needs motion may have to wait for the rides' sensors. No build is requested
    // then, so the key test above does not hold up the next try, which comes through the rides'
    // sensorsLoadingChanged and refresh().
    if (preview_->awaitSensors(model_.overlay().needsMotion(), timelineRides())) return;
    const ExportPreset preset = previewPreset(model_.presetID());
    const QSize pixels = previewRenderSize(preset.width, preset.height);
    const image::Size size{static_cast<double>(pixels.width()), static_cast<double>(pixels.height())};
    // The request, one segment a clip, frames every clip for the preview's
    // shape: that is made in the build's task, not here.
    MontageRecipe recipe = model_.montageRecipe();
    if (recipe.clips.empty()) {
        preview_->clear();
        if (strip_) strip_->letPicturesLoad(); // no frame is coming
        return;
    }
    // The task owns its recipe, montage function, preset and size, so it reads nothing of the view
    // or the model while they go on changing.
    preview_->request(key,
                      [montage = montage_, recipe = std::move(recipe), preset, size](std::stop_token stop) {
                          return montage(recipe.request(preset, size.width, size.height), stop);
                      });
}

void TimelineView::pick(const UUID& clipID) {
    // The start first: in crop mode the selection then shows the clip's telling frame.
    const auto index = indexOf(model_.timeline(), clipID);
    if (index) {
        // A clip the video leaves out has no place to show.
        if (const auto start = timeline::clipTiming(model_).start(*index)) preview_->seek(*start);
    }
    // Picking the clip already selected changes no selection: crop shows its frame here.
    const bool again = clipID == model_.selectedClipID();
    model_.setSelectedClipID(clipID);
    if (again && isCropping()) showSelectedClip();
}

std::optional<TimelineView::SelectedLane> TimelineView::selectedLane() const {
    const auto& composition = built();
    if (!composition) return std::nullopt;
    const auto index = indexOf(model_.timeline(), model_.selectedClipID());
    if (!index) return std::nullopt;
    const MontageClipTiming timing = timeline::clipTiming(model_);
    // The composition has lanes for the kept clips alone, so the place in the timeline has to be
    // translated: with the first of three clips left out, index 2 becomes lane 1.
    const auto lane = *index < timing.keptIndex.size() ? timing.keptIndex[*index] : std::nullopt;
    // The timing is read from the model now, while the composition may come from an earlier build
    // with fewer lanes, so the number is checked against the lanes that exist.
    if (!lane || *lane >= composition->lanes.size()) return std::nullopt;
    return SelectedLane{*index, composition->lanes[*lane]};
}

void TimelineView::showSelectedClip() {
    // Paused first, or playback would run on from the frame just sought. For a lane from 4 to 10 s
    // that frame is at 5.5.
    preview_->pause();
    const auto selected = selectedLane();
    if (!selected || !selected->lane.timeRange) return;
    preview_->seek(timeline::telltaleTime(selected->lane.timeRange->lower, selected->lane.timeRange->upper));
}

void TimelineView::setFraming(int lane, const Framing& framing) {
    const auto selected = selectedLane();
    // If the selection has moved on since the crop lane was handed out, its number no longer
    // matches and the framing is dropped, so it cannot land on another clip.
    if (!selected || lane != static_cast<int>(selected->index)) return;
    FramingSet framings = model_.timeline()[selected->index].framings;
    // Stored with the clip for the lane's output shape, shown live on the lane, no rebuild.
    showLaneFraming(selected->lane, player(), framings, framing);
    // The lambda refers to the local copy, so it has to run before this method returns.
    model_.updateClip(model_.timeline()[selected->index].id,
                      [&framings](TimelineClip& clip) { clip.framings = framings; });
}

void TimelineView::refreshEditor() {
    const auto& timeline = model_.timeline();
    const auto index = indexOf(timeline, model_.selectedClipID());
    // The source is looked for among the rides, then among the photos. A clip whose source is in
    // neither gets no editor.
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
    // The editor in place already has the new clip from setClip(), so going from one ride clip to
    // another keeps the same trimmer.
    if (wanted == editor_) return;
    // A photo between two ride clips gives the next ride clip a fresh trim strip.
    if (editor_) {
        editorHost_->layout()->removeWidget(editor_);
        editor_->deleteLater();
        // Cleared because the widget is on its way out: the keys test trimmer_, and the next ride
        // clip makes a new one when it is null.
        if (editor_ == trimmer_) trimmer_ = nullptr;
        if (editor_ == photoEditor_) photoEditor_ = nullptr;
    }
    editor_ = wanted;
    if (editor_) {
        editorHost_->layout()->addWidget(editor_);
        editor_->show();
    }
}

// Lists the rides in the order the timeline first uses them, without repeats. Photo clips find no
// ride and add nothing.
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
    // The sheet builds off the main thread: what it needs of the model is read now.
    PreviewWorkspace::Make make = [recipe = model_.montageRecipe()](const ExportPreset& preset,
                                                                    std::stop_token stop) {
        // The preset's full size, where the preview builds at previewRenderSize(). This goes to
        // the factory directly, so a montage function given to the constructor affects the preview
        // and not the export.
        const image::Size size = preset.size();
        return CompositionFactory::montage(recipe.request(preset, size.width, size.height), stop);
    };
    preview_->showExport(QStringLiteral("timeline"), timeline::exportTitle(model_.timeline().size()),
                         timeline::clipTiming(model_).duration(),
                         timeline::exportBaseName(model_.projectURL()), std::move(make));
}

void TimelineView::publish() {
    if (model_.timeline().empty()) return;
    // A fresh id sets this request apart from an earlier one for the same timeline.
    model_.posts().setNewPostRequest(NewPostRequest{UUID::random(), PublishPost::Source::timeline()});
}

void TimelineView::applyLaunchOptions() {
    const QStringList arguments = QApplication::arguments();
    if (arguments.contains(QStringLiteral("--move-widgets"))) setMovingWidgets(true);
    selectClipNumber_ = timeline::selectClipOption(arguments, model_.timeline().size());
    launchApplied_ = true;
    // Cleared at each showing by the application, so launchSettled() can be sent once more for it.
    launchReported_ = false;
    if (selectClipNumber_) {
        // selectClipOption() has just checked the number against this timeline's size, so the
        // index is in range: "--select-clip=3" selects index 2.
        model_.setSelectedClipID(model_.timeline()[*selectClipNumber_ - 1].id);
        selectClipTimer_->start(selectClipDelayMilliseconds);
    }
    // With no clip to select, no later event may come to report the launch, so it is tried from
    // here.
    reportLaunchSettled();
}

bool TimelineView::isSettled() const {
    // A pending refresh may still request a build, so idle runs alone do not mean the view is at
    // rest.
    return !refreshTimer_->isActive() && preview_->runs().idle();
}

bool TimelineView::isLaunchSettled() const {
    // The selected clip's seek may come before the first build: it lands with it.
    return launchApplied_ && !selectClipTimer_->isActive() && (!selectClipNumber_ || preview_->isSettled());
}

void TimelineView::reportLaunchSettled() {
    // The timer and the preview's settled signal both lead here in either order, and the one that
    // completes the conditions reports. The flag is set before the signal goes out, so a slot that
    // leads back here sends no second one.
    if (launchReported_ || !isLaunchSettled()) return;
    launchReported_ = true;
    emit launchSettled();
}

void TimelineView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored. The
    // options are applied when the application itself shows the view.
    if (!event->spontaneous()) applyLaunchOptions();
}

void TimelineView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the view pauses playback; minimising the window does not.
    if (!event->spontaneous()) preview_->pause();
}

} // namespace vexa::app
