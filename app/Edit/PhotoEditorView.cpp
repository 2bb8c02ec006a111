/*
 * Builds the workspace for one photo: a toolbar, a live preview, timing controls and an inspector
 * with facts and colour adjustments. Edits go to the photo item or the model, whose change signals
 * then lead back here, so controls do not update the preview themselves. Timing and output format
 * go through rebuild(), which requests a new composition; colours go through applyAdjust() and
 * framing through setFraming(), both without a new build. refresh() brings texts, icons and mode
 * widgets in line with the current state. The item is held weakly, and the methods that use it
 * after construction return early once it is gone.
 */
#include "app/Edit/PhotoEditorView.h"

#include "Audio/MusicSettings.h"
#include "Render/AutoAdjust.h"
#include "Render/MontageComposition.h"
#include "app/Core/AppModel.h"
#include "app/Core/PhotoItem.h"
#include "app/Core/QtImage.h"
#include "app/Core/Task.h"
#include "app/Inspect/AdjustPanel.h"
#include "app/Inspect/BeforeAfterOverlay.h"
#include "app/Inspect/OverlayText.h"
#include "app/Inspect/PhotoTimingControls.h"
#include "app/Preview/CropBar.h"
#include "app/Preview/CropOverlay.h"
#include "app/Preview/InspectorColumn.h"
#include "app/Preview/LiveLane.h"
#include "app/Preview/PreviewArea.h"
#include "app/Preview/PreviewBuilder.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/PreviewSize.h"
#include "app/Preview/WorkspaceFrame.h"
#include "app/Preview/WorkspaceKeys.h"
#include "app/Style/InspectStyle.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {
namespace {

// The button has no parent yet; it gets one when the layout it is added to belongs to a widget.
QToolButton* toolButton(const QString& text, const char* icon, QStyle::StandardPixmap fallback,
                        const QString& help) {
    auto* button = new QToolButton;
    button->setText(text);
    button->setIcon(InspectStyle::icon(icon, fallback));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setToolTip(help);
    return button;
}

} // namespace

// Size and File are always present, while Camera, Taken and Location are left out when the photo
// lacks them, so callers must look rows up by label and not by position.
std::vector<std::pair<QString, QString>> PhotoEditorView::facts(const Photo& photo, const QString& dateText) {
    std::vector<std::pair<QString, QString>> rows;
    auto whole = [](double value) {
        // Converting an infinite or NaN value to an integer is undefined in C++, so such a size
        // shows as 0. Fractions are cut, not rounded: 4031.9 shows as 4031.
        return QString::number(std::isfinite(value) ? static_cast<qint64>(value) : 0);
    };
    rows.emplace_back(QStringLiteral("Size"), whole(photo.pixelSize().width) + QStringLiteral(" × ") +
                                                  whole(photo.pixelSize().height));
    if (photo.camera()) rows.emplace_back(QStringLiteral("Camera"), QString::fromStdString(*photo.camera()));
    if (!dateText.isEmpty()) rows.emplace_back(QStringLiteral("Taken"), dateText);
    // One coordinate alone gives no place, so both are needed. Five decimals resolve to about a
    // metre of latitude.
    if (photo.latitude() && photo.longitude())
        rows.emplace_back(QStringLiteral("Location"),
                          QString::asprintf("%.5f, %.5f", *photo.latitude(), *photo.longitude()));
    rows.emplace_back(QStringLiteral("File"), QString::fromStdString(photo.url().filename().string()));
    return rows;
}

PhotoEditorView::PhotoEditorView(AppModel& model, PhotoItem& item, QWidget* parent)
    : QWidget(parent), model_(model), item_(&item) {
    // The callbacks reach preview_ through this, and it is assigned only when this expression has
    // finished, so they count on being called later and not during the construction of
    // KeyedPreview.
    preview_ = new KeyedPreview<BuildKey>(
        model_,
        {.crop =
             [this] {
                 std::vector<CropLane> lanes;
                 const auto& built = preview_->built();
                 // Without an item or a finished build there is no geometry to crop against, and
                 // the list stays empty. A photo fills a single lane, so only the first one is
                 // offered, with index 0.
                 if (item_ && built && !built->lanes.empty()) {
                     const LaneGeometry& geometry = built->lanes.front();
                     lanes.push_back(
                         CropLane{0, QString::fromStdString(item_->photo()->name()),
                                  OverlayText::qColor(model_.overlay().accent), geometry,
                                  item_->framings().framing(geometry.rect.width, geometry.rect.height)});
                 }
                 return lanes;
             },
         .setFraming = [this](int lane, const Framing& framing) { setFraming(lane, framing); },
         // The photo's middle shows the framing with the slow zoom half done.
         .enterCrop =
             [this] {
                 if (built()) preview_->seek(built()->duration / 2);
             }},
        this);

    // makeInspector() reads item_ and creates photoNote_, which refresh() writes to without a
    // check, so it has to run before the first refresh() at the end of this constructor.
    const WorkspaceFrame frame = frameWorkspace(*this, makeInspector());
    inspector_ = frame.inspector;
    QVBoxLayout* column = frame.column;

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(8, 4, 8, 4);
    auto* title = InspectStyle::heading(QString::fromStdString(item.photo()->name()));
    toolbar->addWidget(title);
    toolbar->addStretch();
    crop_ =
        toolButton(QStringLiteral("Crop"), "transform-crop", QStyle::SP_FileDialogDetailedView, QString());
    preview_->bindModeButtons(crop_);
    auto* beforeAfter =
        toolButton(QStringLiteral("Before/After"), "view-dual", QStyle::SP_TitleBarNormalButton,
                   QStringLiteral("Compare with the original picture: drag the divider (\\)"));
    beforeAfter->setCheckable(true);
    // Set before the connection, so the starting state is not sent back to the model.
    beforeAfter->setChecked(model_.beforeAfter());
    connect(beforeAfter, &QToolButton::toggled, this, [this](bool on) { model_.setBeforeAfter(on); });
    auto* add = toolButton(QStringLiteral("Add to Timeline"), "list-add", QStyle::SP_FileDialogNewFolder,
                           QStringLiteral("Add this photo to the timeline (A)"));
    auto* showInspector =
        toolButton(QStringLiteral("Inspector"), "view-right-pane", QStyle::SP_FileDialogListView, QString());
    for (QToolButton* button : {crop_, beforeAfter, add, showInspector})
        toolbar->addWidget(button);
    column->addLayout(toolbar);

    preview_->addBeforeAfter([this] { applyAdjust(); });
    preview_->addTo(*column);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(12, 10, 12, 10);
    bottomLayout->setSpacing(12);
    auto* facts = new QHBoxLayout;
    facts->setSpacing(10);
    // Gets its icon from refresh(), which also swaps it when playback starts or stops.
    play_ = new QToolButton;
    play_->setAutoRaise(true);
    play_->setToolTip(QStringLiteral("Play the photo as it will show on the timeline (Space)"));
    connect(play_, &QToolButton::clicked, this, &PhotoEditorView::togglePlay);
    facts->addWidget(play_);
    facts->addWidget(InspectStyle::heading(QString::fromStdString(item.photo()->name())));
    auto* summary = new QLabel(item.summary());
    InspectStyle::setTextColor(summary, InspectStyle::secondaryColor(this));
    facts->addWidget(summary);
    facts->addStretch();
    auto* addButton = new QPushButton(InspectStyle::icon("list-add", QStyle::SP_FileDialogNewFolder),
                                      QStringLiteral("Add to Timeline"));
    addButton->setDefault(true);
    facts->addWidget(addButton);
    bottomLayout->addLayout(facts);
    // The controls keep no link to the item; they read and write through these callbacks, each of
    // which copes with the item being gone. The 4 seconds appear only in that case.
    timing_ = new PhotoTimingControls({[this] { return item_ ? item_->duration() : 4.0; },
                                       [this](double seconds) {
                                           if (item_) item_->setDuration(seconds);
                                       },
                                       [this] { return item_ && item_->slowZoom(); },
                                       [this](bool on) {
                                           if (item_) item_->setSlowZoom(on);
                                       }});
    bottomLayout->addWidget(timing_);
    column->addWidget(bottom);

    // One action for both buttons and the A key, so the three cannot drift apart.
    auto addToTimeline = [this] {
        if (item_) model_.addToTimeline(*item_);
    };
    connect(add, &QToolButton::clicked, this, addToTimeline);
    connect(addButton, &QPushButton::clicked, this, addToTimeline);
    connect(showInspector, &QToolButton::clicked, this,
            [this] { inspector_->setVisible(!inspector_->isVisible()); });
    preview_->addKeys(*this, {});
    addWorkspaceKey(*this, QStringLiteral("Add to Timeline"), Qt::Key_A, addToTimeline);
    addWorkspaceKey(*this, QStringLiteral("Before/After"), Qt::Key_Backslash,
                    [this] { model_.setBeforeAfter(!model_.beforeAfter()); });
    keepNavigationKeys(*inspector_);

    // The build key holds no colours, so a colour change alone requests no build. Putting the
    // current colours on after each install makes sure the new composition does not show older
    // ones.
    connect(preview_, &PreviewWorkspace::installed, this, [this] {
        applyAdjust();
        refresh();
    });
    connect(preview_, &PreviewWorkspace::modesChanged, this, [this] {
        applyAdjust();
        refresh();
    });
    connect(&preview_->player(), &PreviewPlayer::playingChanged, this, &PhotoEditorView::refresh);
    connect(&item, &PhotoItem::durationChanged, this, &PhotoEditorView::rebuild);
    connect(&item, &PhotoItem::slowZoomChanged, this, &PhotoEditorView::rebuild);
    // The crop bar and the overlay start their next change from the framing they show.
    connect(&item, &PhotoItem::framingsChanged, preview_, &PreviewWorkspace::refreshModes);
    // Colours are shown on the existing build. The panel is refreshed as well, since the change
    // may come from somewhere other than its own controls.
    connect(&item, &PhotoItem::adjustChanged, this, [this] {
        applyAdjust();
        if (adjust_) adjust_->refresh();
    });
    // A new preset can change the frame's shape, which needs a build, and its name, which appears
    // in the crop tooltip and the note. Calling refresh() here updates those texts without waiting
    // for the build.
    connect(&model_, &AppModel::presetIDChanged, this, [this] {
        rebuild();
        refresh();
    });
    connect(&model_, &AppModel::lookChanged, this, &PhotoEditorView::applyAdjust);
    connect(&model_, &AppModel::beforeAfterChanged, this, [this, beforeAfter] {
        // Without the blocker, setChecked() would emit toggled and send the value the model has
        // just announced straight back to it.
        const QSignalBlocker blocker(beforeAfter);
        beforeAfter->setChecked(model_.beforeAfter());
        applyAdjust();
        refresh();
    });
    // Requested last, when the signals are connected and the widgets exist, so the handler for
    // installed cannot miss the first build.
    rebuild();
    refresh();
}

// Builds a row of segment buttons over a stack of pages. It needs item_ to be alive, as it reads
// the photo and the id without a check.
QWidget* PhotoEditorView::makeInspector() {
    auto* inspector = new QWidget;
    auto* layout = new QVBoxLayout(inspector);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(0);
    auto* picker = new QHBoxLayout;
    picker->setContentsMargins(12, 0, 12, 8);
    picker->setSpacing(0);
    auto* group = new QButtonGroup(inspector);
    tabs_ = new QStackedWidget;
    int index = 0;
    for (const QString& name : {QStringLiteral("Photo"), QStringLiteral("Adjust")}) {
        auto* tab = new QToolButton;
        tab->setText(name);
        InspectStyle::makeSegment(tab);
        tab->setChecked(index == 0);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button's id doubles as the page number: Photo gets 0 and Adjust 1. The pages must
        // therefore be added to tabs_ in the same order as the names, or a button would open the
        // wrong page.
        group->addButton(tab, index++);
        picker->addWidget(tab);
    }
    connect(group, &QButtonGroup::idClicked, tabs_, &QStackedWidget::setCurrentIndex);
    layout->addLayout(picker);
    tabs_->addWidget(makePhotoTab());

    // The tasks below capture this shared pointer and neither the view nor the item, so the photo
    // stays alive for a task that is still running when those are destroyed.
    const std::shared_ptr<const Photo> photo = item_->photo();
    AdjustPanel::PosterAction poster = [photo](QObject* context,
                                               std::function<void(std::optional<QImage>)> done) {
        runTask(
            context,
            [photo]() -> std::optional<QImage> {
                const auto picture = photo->image(400);
                if (!picture) return std::nullopt;
                return toQImage(*picture);
            },
            [done = std::move(done)](TaskOutcome<std::optional<QImage>> outcome) {
                // The outcome wraps an optional in another: the outer one is empty when the task
                // gave no value, the inner one when the photo gave no picture. Both reach the
                // caller as a plain nullopt.
                done(outcome.value.value_or(std::nullopt));
            });
    };
    AdjustPanel::AutoAction autoAction = [photo](QObject* context,
                                                 std::function<void(std::optional<ImageAdjustments>)> done) {
        runTask(
            context,
            [photo]() -> std::optional<ImageAdjustments> {
                const auto picture = photo->image(320);
                if (!picture) return std::nullopt;
                // The adjustment works on a list of pictures; a photo supplies a list of one.
                return AutoAdjust::adjustments({*picture});
            },
            [done = std::move(done)](TaskOutcome<std::optional<ImageAdjustments>> outcome) {
                done(outcome.value.value_or(std::nullopt));
            });
    };
    // The panel's callbacks capture this guarded pointer instead of the view. Once the item is
    // gone, reading gives default adjustments and writing does nothing.
    QPointer<PhotoItem> item(item_);
    adjust_ = new AdjustPanel(model_,
                              {[item] { return item ? item->adjust() : ImageAdjustments{}; },
                               [item](const ImageAdjustments& value) {
                                   if (item) item->setAdjust(value);
                               }},
                              QStringLiteral("photo"), item_->id(), std::move(poster), std::move(autoAction));
    tabs_->addWidget(adjust_);
    layout->addWidget(tabs_, 1);
    return inspector;
}

// Fills the facts once, when the tab is made, and nothing updates them later. Only the note below
// them changes, through refresh().
QWidget* PhotoEditorView::makePhotoTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(12, 4, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(InspectStyle::heading(QStringLiteral("Photo")));
    auto* form = new QFormLayout;
    for (const auto& [label, value] : facts(*item_->photo(), item_->dateText())) {
        auto* shown = new QLabel(value);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Compared with the label text written in facts(), so the two strings must change
        // together. A long name is shortened in the middle to 200 pixels, which keeps its
        // beginning and extension readable, and the tooltip holds it in full.
        if (label == QStringLiteral("File")) {
            shown->setText(shown->fontMetrics().elidedText(value, Qt::ElideMiddle, 200));
            shown->setToolTip(value);
        }
        form->addRow(label, shown);
    }
    layout->addLayout(form);
    photoNote_ = InspectStyle::note(QString(), this);
    layout->addWidget(photoNote_);
    layout->addStretch();
    return tab;
}

// Describes the photo as a montage request in preview size and hands it over with a key that tells
// one build from another. Whatever should cause a new build has to be part of that key.
void PhotoEditorView::rebuild() {
    if (!item_) return;
    const ExportPreset preset = previewPreset(model_.presetID());
    const QSize size = previewRenderSize(preset.width, preset.height);
    const CompositionFactory::MontageRequest request =
        model_.photoRecipe(*item_).request(preset, size.width(), size.height());
    // Only the timing and the output format rebuild; colour and crop reach the preview live.
    BuildKey key;
    key.ride = {item_->id(), 0}; // a photo item keeps its photo
    // These two fields carry the photo's timing here, not a clip's ends: clipStart is the first
    // segment's duration and clipEnd a flag for the slow zoom. Four seconds with the zoom on give
    // 4 and 1; turning the zoom off gives 4 and 0, a different key. The request must hold at least
    // one segment for front() to be valid.
    key.clipStart = request.segments.front().duration();
    key.clipEnd = item_->slowZoom() ? 1 : 0;
    key.presetID = model_.presetID();
    // The request is captured by value because the factory can run after this method has returned.
    preview_->request(key,
                      [request](std::stop_token stop) { return CompositionFactory::montage(request, stop); });
}

// Joins the look chosen in the model with the photo's own adjustments and shows the result on the
// current build. Either one changing leads here through its signal.
void PhotoEditorView::applyAdjust() {
    if (!item_) return;
    preview_->showAdjust(model_.look().combined(item_->adjust()));
}

// The lane number is ignored because the crop callback offers only lane 0.
void PhotoEditorView::setFraming(int, const Framing& framing) {
    if (!item_) return;
    // Works on a copy, which is stored in the item only if showLaneFraming() reports success;
    // otherwise the item keeps its old framings. The item's framingsChanged signal then refreshes
    // the crop widgets.
    FramingSet framings = item_->framings();
    if (showLaneFraming(built().get(), preview_->player(), framings, framing)) item_->setFramings(framings);
}

void PhotoEditorView::setCropping(bool on) {
    preview_->setCropping(on);
}

void PhotoEditorView::togglePlay() {
    // The icon is not touched here; it follows the player's playingChanged signal, so it is also
    // right when playback stops by itself.
    preview_->togglePlay();
}

// Rewrites texts and icons from the current state and requests no build, so it can be called as
// often as needed.
void PhotoEditorView::refresh() {
    if (!item_) return;
    const ExportPreset preset = previewPreset(model_.presetID());
    const QString frame = QString::fromStdString(preset.name);
    crop_->setToolTip(QStringLiteral("Choose which part of the photo fills the %1 frame (C)").arg(frame));
    photoNote_->setText(
        QStringLiteral("Photos play without speed, map or stats widgets. Crop (C) picks which part "
                       "fills the %1 frame.")
            .arg(frame));
    const bool playing = preview_->player().isPlaying();
    // The icon shows what a click will do, not the current state: pause while playing, play while
    // stopped.
    play_->setIcon(InspectStyle::icon(playing ? "media-playback-pause" : "media-playback-start",
                                      playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    // refresh() also runs on modesChanged, so refreshModes() must not emit that signal every time,
    // or the two would call each other without end.
    preview_->refreshModes();
}

} // namespace vexa::app
