/*
 * Lays out the Compare workspace and keeps its widgets in step with the model and with a session
 * that aligns the rides and builds the preview. Nearly every signal leads to refresh, which works
 * out from current state which page shows, what is enabled and whether the marking panel replaces
 * the preview. Edits go the other way: the section chart and crop gestures write to the model,
 * whose signals bring the change back. Showing the view activates the session and hiding it stops
 * the session. Heavy parts, such as the inspector and the marking panel, are made only after the
 * view is up.
 */
#include "app/Compare/CompareView.h"

#include "app/Compare/CompareInspector.h"
#include "app/Compare/CompareRules.h"
#include "app/Compare/CompareText.h"
#include "app/Compare/MarkingPanel.h"
#include "app/Compare/RidePickers.h"
#include "app/Compare/StatusLine.h"
#include "app/Compare/SyncBar.h"
#include "app/Core/AppModel.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Inspect/OverlayText.h"
#include "app/Preview/InspectorColumn.h"
#include "app/Preview/LiveLane.h"
#include "app/Preview/PreviewArea.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/PreviewSize.h"
#include "app/Preview/SpeedChartView.h"
#include "app/Preview/StagedBuild.h"
#include "app/Preview/WorkspaceFrame.h"
#include "app/Preview/WorkspaceKeys.h"
#include "app/Style/EmptyPanel.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/ToolbarButton.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

// How long the crop launch options wait for a first composition: 40 × 0.25 s.
constexpr int firstBuildPasses = 40;
constexpr int firstBuildPassMilliseconds = 250;
// Counted from the end of the wait for the first composition, not from the moment the view shows.
constexpr int liveCropDelayMilliseconds = 2000;
constexpr int margin = 16;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// Wraps the child in a box with the shared side margin; the layout makes the box the child's
// parent.
QWidget* inset(QWidget* child, int top, int bottom, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margin, top, margin, bottom);
    layout->addWidget(child);
    return box;
}

} // namespace

CompareView::CompareView(AppModel& model, QWidget* parent, compare::CompareSession::Align align,
                         compare::CompareSession::Compose compose, CompareWaits waits)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("compareView"));
    // The preview is made before the session because the session takes it by reference. Its busy
    // and error callbacks read session_, so they must not run until session_ is set below.
    preview_ = new compare::CompareSession::Preview(
        model_,
        {.crop = [this] { return cropLanes(); },
         .setFraming = [this](int lane, const Framing& framing) { setFraming(lane, framing); },
         .busy = [this] { return session_->previewBuilding(); },
         .error = [this] { return session_->previewError(); }},
        this, waits.build);
    later_ = new StagedBuild(this);
    session_ = new compare::CompareSession(model_, *preview_, this, std::move(align), std::move(compose),
                                           waits.align);
    // The inspector's many rows wait for the turn after the view first shows.
    const WorkspaceFrame frame = frameWorkspace(*this, [this] {
        // Until this callback has run, inspector_ is not set; inspector() is the way to get it at
        // any time.
        inspector_ = new CompareInspector(model_);
        keepNavigationKeys(*inspector_);
        return inspector_;
    });
    // Must be set before makeToolbar, which hands the column to the settings button.
    inspectorColumn_ = frame.inspector;
    QWidget* main = frame.main;
    QVBoxLayout* column = frame.column;
    column->addWidget(makeToolbar());
    pickers_ = new RidePickers(model_, main);
    column->addWidget(inset(pickers_, 8, 8, main));
    column->addWidget(divider(main));
    stack_ = new QStackedWidget(main);
    empty_ = new EmptyPanel(QStringLiteral("rectangle.split.2x1"), tr("Import two rides"),
                            tr("Import two recordings of the same trail, then pick the section on ride A. "
                               "Ride B is lined up by GPS position."),
                            stack_);
    // Needs session-independent parts only, but preview_ must exist, as its widgets are placed
    // inside.
    content_ = makeContent();
    stack_->addWidget(empty_);
    stack_->addWidget(content_);
    column->addWidget(stack_, 1);

    // Keys belong to this workspace; a name field keeps its letters.
    preview_->addKeys(*this, {.playPause = false});
    // Space is bound here instead of by the preview's own keys, so that it does nothing to the
    // hidden preview while the marking panel shows.
    playAction_ = addWorkspaceKey(*this, tr("Play / Pause"), Qt::Key_Space, [this] {
        if (!showsMarking()) preview_->togglePlay();
    });

    connect(session_, &compare::CompareSession::changed, this, &CompareView::refresh);
    connect(preview_, &PreviewWorkspace::modesChanged, this, &CompareView::refresh);
    for (auto signal : {&AppModel::ridesChanged, &AppModel::compareAIDChanged, &AppModel::compareBIDChanged,
                        &AppModel::compareSyncChanged, &AppModel::compareMarkingChanged,
                        &AppModel::presetIDChanged, &AppModel::nameAChanged, &AppModel::nameBChanged,
                        &AppModel::overlayChanged, &AppModel::framingsByPairChanged})
        connect(&model_, signal, this, &CompareView::refresh);
    // A different ride A needs its own clip and speed signals connected, besides the general
    // refresh.
    for (auto signal : {&AppModel::ridesChanged, &AppModel::compareAIDChanged})
        connect(&model_, signal, this, &CompareView::connectRideA);
    // Marks change only the chart's markers here, so the full refresh is not needed; the session
    // listens to this signal itself.
    connect(&model_, &AppModel::syncMarksByPairChanged, this, &CompareView::refreshSectionChart);
    // The signals report only later changes, so the state at construction is taken in by hand.
    connectRideA();
    refresh();
}

CompareView::~CompareView() = default;

QWidget* CompareView::makeToolbar() {
    auto* toolbar = new QWidget(this);
    QHBoxLayout* row = workspaceToolbar(toolbar, tr("Compare"));
    cropButton_ = toolbarButton(toolbar, tr("Crop"), QStringLiteral("crop"),
                                tr("Position and zoom each video inside its half of the frame (C)"));
    // The preview takes part in the button's state, so crop mode can also change without a click
    // on it.
    preview_->bindModeButtons(cropButton_);
    exportButton_ = toolbarButton(toolbar, tr("Export"), QStringLiteral("square.and.arrow.up"), QString());
    connect(exportButton_, &QToolButton::clicked, this, &CompareView::showExport);
    publishButton_ = publishToolbarButton(toolbar);
    connect(publishButton_, &QToolButton::clicked, this, &CompareView::publish);
    inspectorButton_ = settingsToolbarButton(toolbar, inspectorColumn_);
    for (QToolButton* b : {cropButton_, exportButton_, publishButton_, inspectorButton_})
        row->addWidget(b);
    return toolbar;
}

QWidget* CompareView::makeContent() {
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    syncBar_ = new SyncBar(model_, content);
    column->addWidget(inset(syncBar_, 6, 6, content));
    column->addWidget(divider(content));

    // Holds the preview page and, once it is made, the marking panel, in the same place between
    // the sync bar and the status line.
    middle_ = new QStackedWidget(content);
    previewPage_ = new QWidget(middle_);
    auto* previewColumn = new QVBoxLayout(previewPage_);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(0);
    preview_->addTo(*previewColumn);
    middle_->addWidget(previewPage_);
    column->addWidget(middle_, 1);
    column->addWidget(divider(content));

    status_ = new StatusLine(content);
    column->addWidget(inset(status_, 8, 8, content));
    column->addWidget(makeSectionChart(content));
    return content;
}

QWidget* CompareView::makeSectionChart(QWidget* parent) {
    section_ = new QWidget(parent);
    auto* column = new QVBoxLayout(section_);
    column->setContentsMargins(margin, 0, margin, 12);
    column->setSpacing(4);
    sectionCaption_ = new QLabel(section_);
    sectionCaption_->setFont(InspectStyle::captionFont(sectionCaption_));
    InspectStyle::setTextColor(sectionCaption_, InspectStyle::secondaryColor(sectionCaption_));
    column->addWidget(sectionCaption_);
    chart_ = new SpeedChartView(section_);
    chart_->setFixedHeight(110);
    // Ride A's In–Out is the section compared: the alignment follows it.
    chart_->onClip = [this](ClosedRange range) {
        // Only the model is written. The ride's clip signals then redraw the chart and make the
        // session check its alignment key.
        if (RideItem* a = model_.item(model_.compareAID())) a->setClip(range);
    };
    column->addWidget(chart_);
    return section_;
}

void CompareView::connectRideA() {
    // Drops the former ride's connections, or edits to a ride no longer chosen as A would still
    // redraw the chart.
    for (const auto& connection : rideAConnections_)
        disconnect(connection);
    rideAConnections_.clear();
    RideItem* a = model_.item(model_.compareAID());
    // With no ride A there is nothing to follow until the next ridesChanged or compareAIDChanged.
    if (!a) return;
    for (auto signal : {&RideItem::rideChanged, &RideItem::clipStartChanged, &RideItem::clipEndChanged,
                        &RideItem::speedSamplesChanged})
        rideAConnections_.append(connect(a, signal, this, &CompareView::refreshSectionChart));
}

void CompareView::refreshSectionChart() {
    const RideItem* a = model_.item(model_.compareAID());
    // Without a ride A the whole section, caption included, is hidden and the old chart data stays
    // unseen.
    section_->setVisible(a != nullptr);
    if (!a) return;
    const bool manual = model_.compareSync() == RideAlignment::Method::manual;
    sectionCaption_->setText(compare::sectionCaption(model_.compareSync()));
    std::vector<double> markers;
    // Marks are drawn only under manual sync; with any other method the list stays empty even if
    // the pair has marks. Ride A's times are used because the chart runs along ride A.
    if (manual)
        for (const SyncMark& mark : model_.compareMarks())
            markers.push_back(mark.a);
    // A ride that is not loaded gives a duration of 0, and no playhead is drawn here.
    chart_->set({.samples = a->speedSamples(),
                 .duration = a->ride() ? a->ride()->duration() : 0,
                 .units = model_.overlay().units,
                 .accent = OverlayText::qColor(OverlayText::riderColor(model_.overlay(), 0)),
                 .clip = a->clip(),
                 .playhead = std::nullopt,
                 .markers = std::move(markers)});
}

CompareInspector* CompareView::inspector() {
    // Asks the column for its content first, because that is what runs the callback that sets
    // inspector_.
    inspectorColumn_->content();
    return inspector_;
}

MarkingPanel* CompareView::markingPanel() {
    // Made once and then kept in the stack, so later switches to marking reuse the same panel and
    // players.
    if (!marking_) {
        marking_ = new MarkingPanel(model_, middle_);
        middle_->addWidget(marking_);
    }
    return marking_;
}

bool CompareView::showsMarking() const {
    const RideItem* a = model_.item(model_.compareAID());
    const RideItem* b = model_.item(model_.compareBID());
    // Cropping wins over marking, since the crop needs the preview in view. The same ride on both
    // sides does not count as a pair.
    return model_.compareSync() == RideAlignment::Method::manual && model_.compareMarking() &&
           !isCropping() && a && b && a->id() != b->id();
}

void CompareView::refresh() {
    // Counts the imported rides, not the chosen ones: with two imported and none picked, the
    // content page shows.
    const bool twoRides = model_.rides().size() >= 2;
    stack_->setCurrentWidget(twoRides ? content_ : empty_);
    // Export, publish, crop and play all depend on an alignment, not on a finished composition.
    const bool aligned = session_->alignment().has_value();
    for (QWidget* w : {static_cast<QWidget*>(cropButton_), static_cast<QWidget*>(exportButton_),
                       static_cast<QWidget*>(publishButton_)})
        w->setEnabled(aligned);
    preview_->cropAction()->setEnabled(aligned);
    playAction_->setEnabled(aligned);

    // A local copy, because the panel may be wanted before it exists; the code below then treats
    // this pass as not marking.
    bool marking = showsMarking();
    if (marking && !marking_) {
        // Its two players are made on a later turn of the loop: the workspace shows and answers first.
        if (later_->isDone())
            later_->add([this] {
                // The panel must exist before the second refresh, which then finds marking_ set
                // and switches to it.
                markingPanel();
                refresh();
            });
        // The preview page stays up until the panel is there.
        marking = false;
    }
    if (marking) {
        // The preview pauses whenever the marking panel takes its place.
        if (middle_->currentWidget() != marking_) preview_->pause();
        // Given on every pass, so a ride swapped while marking reaches the panel; showsMarking has
        // made sure both are present.
        markingPanel()->setRides(model_.item(model_.compareAID()), model_.item(model_.compareBID()));
    }
    middle_->setCurrentWidget(marking ? marking_ : previewPage_);
    // When this turns true again, the session schedules a refresh and builds what changed while
    // the preview was hidden.
    session_->setPreviewShown(!marking);
    preview_->refreshStatus();
    // The alignment's error goes to the status line only in marking mode, when the panel can cover
    // the preview that would show it.
    status_->setState(session_->alignment(), session_->isAligning(),
                      model_.compareMarking() ? session_->alignError() : std::nullopt);
    refreshSectionChart();
    preview_->refreshModes();
}

std::vector<CropLane> CompareView::cropLanes() const {
    const auto& built = session_->built();
    // Crop lanes need exactly two built lanes, ride A at index 0 and ride B at 1; before the first
    // composition the list is empty.
    if (!built || built->lanes.size() != 2) return {};
    const std::vector<FramingSet> framings = model_.compareFramings();
    const QString names[] = {model_.nameA(), model_.nameB()};
    std::vector<CropLane> lanes;
    for (size_t i = 0; i < 2; ++i) {
        const LaneGeometry& lane = built->lanes[i];
        // The stored framing is asked for by the lane's own width and height. A lane without a
        // stored set, such as index 1 in a list of one, starts centered.
        lanes.push_back(CropLane{static_cast<int>(i), names[i],
                                 OverlayText::qColor(OverlayText::riderColor(model_.overlay(), i)), lane,
                                 i < framings.size() ? framings[i].framing(lane.rect.width, lane.rect.height)
                                                     : Framing::centered()});
    }
    return lanes;
}

void CompareView::setFraming(int lane, const Framing& framing) {
    const auto& built = session_->built();
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (!built || lane < 0 || static_cast<size_t>(lane) >= built->lanes.size()) return;
    std::vector<FramingSet> framings = model_.compareFramings();
    // The model may hold fewer than two sets, so the list is widened before it is indexed: an
    // empty list becomes two default sets.
    framings.resize(std::max<size_t>(framings.size(), 2));
    // The lane's set passes through this call before the whole list goes to the model.
    showLaneFraming(built->lanes[size_t(lane)], player(), framings[size_t(lane)], framing);
    model_.setCompareFramings(std::move(framings));
}

void CompareView::setCropping(bool on) {
    // Turning crop on needs an alignment; turning it off is allowed at all times, so crop mode can
    // be left after the alignment is lost.
    if (on && !session_->alignment()) return;
    preview_->setCropping(on);
}

void CompareView::showExport() {
    const auto& alignment = session_->alignment();
    if (!alignment) return;
    const auto recipe = model_.compareRecipe(*alignment);
    if (!recipe) return;
    // Made from the values of this moment, at whatever preset the sheet exports.
    PreviewWorkspace::Make make = [recipe = *recipe](const ExportPreset& preset, std::stop_token stop) {
        return CompositionFactory::compare(recipe.request(preset, preset.size()), stop);
    };
    // The duration uses the recipe's mode, the same one the job builds with, so the length shown
    // matches the file.
    preview_->showExport(QStringLiteral("compare"),
                         compare::exportTitle(model_.nameA(), model_.nameB(), recipe->mode),
                         compare::exportDuration(*alignment, recipe->mode),
                         compare::exportBaseName(model_.nameA(), model_.nameB()), std::move(make));
}

void CompareView::publish() {
    if (!session_->alignment()) return;
    // The random id makes each click a new request, even when the source is the same as before.
    model_.posts().setNewPostRequest(NewPostRequest{UUID::random(), PublishPost::Source::compare()});
}

void CompareView::applyLaunchOptions() {
    const QStringList arguments = QApplication::arguments();
    // Without either option there is nothing to wait for, so no timer is started.
    if (!arguments.contains(QStringLiteral("--crop")) &&
        !arguments.contains(QStringLiteral("--test-live-crop")))
        return;
    waitForFirstBuild(firstBuildPasses);
}

void CompareView::waitForFirstBuild(int passesLeft) {
    // Checks again every quarter second until a composition exists or the passes run out, so after
    // about 10 seconds it goes on without one.
    if (!session_->built() && passesLeft > 0) {
        // The timer keeps the run number it was started under; a hide or a new show raises
        // launchRun_ and ends this chain.
        QTimer::singleShot(firstBuildPassMilliseconds, this, [this, run = launchRun_, passesLeft] {
            if (run == launchRun_) waitForFirstBuild(passesLeft - 1);
        });
        return;
    }
    const QStringList arguments = QApplication::arguments();
    // Even without a comparison, as asked.
    if (arguments.contains(QStringLiteral("--crop"))) preview_->setCropping(true);
    if (arguments.contains(QStringLiteral("--test-live-crop")))
        QTimer::singleShot(liveCropDelayMilliseconds, this, [this, run = launchRun_] {
            // Without a composition by then, setFraming returns and nothing changes.
            if (run == launchRun_) setFraming(0, Framing{1.0, 0.0, 1.8});
        });
}

void CompareView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when the window is restored; the
    // workspace itself did not change, so the session is left as it is.
    if (event->spontaneous()) return;
    session_->setActive(true);
    // Raised before the options are applied, so timers of an earlier show no longer match and the
    // new ones carry the current number.
    ++launchRun_;
    applyLaunchOptions();
}

void CompareView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    // Cancels the launch timers that still wait, so crop mode is not switched on in a hidden view.
    ++launchRun_;
    session_->setActive(false);
    // setActive pauses too, but returns early when the session was already inactive, so the player
    // is paused here in either case.
    preview_->pause();
}

} // namespace vexa::app
