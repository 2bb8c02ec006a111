/*
 * Places one clip on an activity's timeline as an offset in seconds from the activity's start, and
 * keeps the choice in state_ until done() commits it. load() starts from the clip's saved link or,
 * without one, from an automatic placement on the first activity. The matching runs in tasks
 * started by place() and loadSignals(), whose callbacks drop their result unless their request
 * number is still the newest. Slider, nudge buttons and chart drags change state_ too, and
 * refresh() then brings the widgets in line with it.
 */
#include "app/Activity/AlignSheet.h"

#include "Core/TimeFormat.h"
#include "app/Activity/DetailChart.h"
#include "app/Activity/ItemSheetRequests.h"
#include "app/Activity/OverviewChart.h"
#include "app/Core/AppModel.h"
#include "app/Core/ItemText.h"
#include "app/Core/SheetPresenters.h"
#include "app/Core/Task.h"
#include "app/Files/FileText.h"
#include "app/Style/StatusColors.h"
#include "app/Style/SymbolIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {

namespace {

using MatchKind = ActivityAligner::MatchKind;

// Sorted from back to forward, because makeActivitySection() puts the slider in front of the first
// positive step.
constexpr double nudges[] = {-60, -10, -1, -0.1, 0.1, 1, 10, 60};

// Plain text keeps a name that contains markup characters from being read as rich text.
QLabel* captionLabel(QWidget* parent, bool faint = true) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.88);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    if (faint) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Sets a colour of its own under the WindowText role. Giving the label the PlaceholderText role
// again is enough to return to the faint colour, and refresh() does that for its notes.
void setInk(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setForegroundRole(QPalette::WindowText);
}

// A short thick line in a series' colour before its title.
class Legend : public QLabel {
  public:
    Legend(const QColor& color, QWidget* parent) : QLabel(parent), color_(color) {
        QFont font = this->font();
        font.setPointSizeF(font.pointSizeF() * 0.88);
        setFont(font);
        setForegroundRole(QPalette::PlaceholderText);
        // Leaves room for the 14 pixel line drawn in paintEvent() and a gap of 4 before the title.
        setIndent(18);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(0, height() / 2.0 - 1.5, 14, 3), 1.5, 1.5);
        // A widget can have only one active painter, so this one ends before QLabel opens its own
        // to draw the text.
        painter.end();
        QLabel::paintEvent(event);
    }

  private:
    QColor color_;
};

// What loadSignals() brings back from its task. Without a match the clip and the activity have
// nothing to compare, and the reference stays empty.
struct Loaded {
    ActivityAligner::CameraSignal signal;
    std::optional<ActivityAligner::CameraSignal::Match> match;
    ActivityAligner::Reference reference;
};

// The match comes first because its kind decides which series of the activity is taken as the
// reference. It works only on its arguments and touches no widget, so it can run inside a task.
Loaded loadSignal(const Ride& camera, double clockCorrection, const Activity& activity) {
    Loaded loaded{ActivityAligner::signal(camera, clockCorrection), std::nullopt, {}};
    loaded.match = loaded.signal.match(activity);
    if (loaded.match) loaded.reference = ActivityAligner::reference(activity, loaded.match->kind);
    return loaded;
}

} // namespace

AlignSheet::AlignSheet(AppModel& model, RideItem& item, QWidget* parent)
    : QDialog(parent), model_(model), item_(&item) {
    setObjectName(QStringLiteral("alignSheet"));
    setWindowTitle(tr("Align Data"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(740);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* title = new QLabel(tr("Align Data"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* name = new QLabel(QString::fromStdString(item.ride()->name()), this);
    name->setForegroundRole(QPalette::PlaceholderText);
    name->setTextFormat(Qt::PlainText);
    status_ = captionLabel(this, false);
    status_->setObjectName(QStringLiteral("status"));
    header->addWidget(title);
    header->addWidget(name);
    header->addStretch();
    header->addWidget(status_);
    column->addLayout(header);

    noActivity_ = new QLabel(tr("Import a FIT, GPX or TCX file first."), this);
    noActivity_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(noActivity_);
    activitySection_ = makeActivitySection();
    column->addWidget(activitySection_);
    column->addWidget(makeFooter());
    // Has to come last: it ends in refresh(), which uses the widgets made by both functions above.
    load();
}

QWidget* AlignSheet::makeActivitySection() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(new QLabel(tr("Activity"), section));
    picker_ = new QComboBox(section);
    picker_->setObjectName(QStringLiteral("activityPicker"));
    picker_->setMaximumWidth(380);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each entry carries the activity's ID as text, which the handler below parses back and
    // refresh() searches for. Two activities with the same name therefore stay apart.
    for (const ActivityItem* activity : model_.activities())
        picker_->addItem(QString::fromStdString(activity->activity()->name),
                         QString::fromStdString(activity->id().text()));
    // activated fires when the user picks an entry, not when refresh() sets the current index, so
    // showing the choice doesn't start a new placement.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const auto id =
            index >= 0 ? UUID::parse(picker_->itemData(index).toString().toStdString()) : std::nullopt;
        // Picking the chosen activity again keeps the rider's placement.
        if (id != state_.activityID) chooseActivity(id);
    });
    pickerRow->addWidget(picker_);
    pickerRow->addStretch();
    column->addLayout(pickerRow);

    auto* overview = new QVBoxLayout;
    overview->setSpacing(4);
    auto* overviewRow = new QHBoxLayout;
    overviewCaption_ = captionLabel(section);
    clipDate_ = captionLabel(section);
    overviewRow->addWidget(overviewCaption_, 1);
    overviewRow->addWidget(clipDate_);
    overview->addLayout(overviewRow);
    overview_ = new OverviewChart(section);
    overview_->setFixedHeight(54);
    overview_->setCursor(Qt::OpenHandCursor);
    // The charts' mouse events are handled in eventFilter(), here and for the detail chart below.
    overview_->installEventFilter(this);
    overview->addWidget(overview_);
    column->addLayout(overview);

    auto* detail = new QVBoxLayout;
    detail->setSpacing(4);
    auto* legends = new QHBoxLayout;
    legends->setSpacing(14);
    cameraLegend_ = new Legend(StatusColors::blue(), section);
    activityLegend_ = new Legend(StatusColors::green(), section);
    auto* dragHint = captionLabel(section);
    dragHint->setText(tr("Drag the green line to fine-tune"));
    legends->addWidget(cameraLegend_);
    legends->addWidget(activityLegend_);
    legends->addStretch();
    legends->addWidget(dragHint);
    detail->addLayout(legends);
    detail_ = new DetailChart(section);
    detail_->setFixedHeight(140);
    detail_->setCursor(Qt::SizeHorCursor);
    detail_->installEventFilter(this);
    detail->addWidget(detail_);
    detailNote_ = captionLabel(section);
    detailNote_->setObjectName(QStringLiteral("detailNote"));
    detailNote_->setWordWrap(true);
    detail->addWidget(detailNote_);
    column->addLayout(detail);

    auto* controls = new QVBoxLayout;
    controls->setSpacing(8);
    auto* nudgeRow = new QHBoxLayout;
    nudgeRow->setSpacing(6);
    slider_ = new QSlider(Qt::Horizontal, section);
    slider_->setObjectName(QStringLiteral("offsetSlider"));
    // The slider counts tenths of a second, so position 125 means 12.5 s. valueChanged also fires
    // for changes made in code, which is why refresh() blocks it.
    connect(slider_, &QSlider::valueChanged, this, [this](int tenths) { set(tenths / 10.0); });
    for (const double step : nudges) {
        // The exact comparison works because the table holds the same literal. The slider ends up
        // with four buttons on either side.
        if (step == 0.1) nudgeRow->addWidget(slider_, 1);
        // Tool buttons stay as narrow as their titles, so the slider keeps the row's width.
        auto* button = new QToolButton(section);
        button->setText(AlignState::nudgeTitle(step));
        button->setObjectName(QStringLiteral("nudge%1").arg(step));
        button->setToolTip(AlignState::nudgeHelp(step));
        button->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The step is added to the current offset, so repeated clicks add up, and an offset beyond
        // the slider's range can still be reached.
        connect(button, &QToolButton::clicked, this,
                [this, step] { set(AlignState::tenths(state_.offset + step)); });
        nudgeRow->addWidget(button);
    }
    controls->addLayout(nudgeRow);
    auto* startRow = new QHBoxLayout;
    startText_ = new QLabel(section);
    startText_->setObjectName(QStringLiteral("startText"));
    clockText_ = new QLabel(section);
    clockText_->setForegroundRole(QPalette::PlaceholderText);
    startRow->addWidget(startText_);
    startRow->addWidget(clockText_);
    startRow->addStretch();
    controls->addLayout(startRow);
    column->addLayout(controls);

    clockBox_ = new QWidget(section);
    clockBox_->setObjectName(QStringLiteral("clockFix"));
    // A plain QWidget paints no background by default, so the tint set in the palette below would
    // not show without this.
    clockBox_->setAutoFillBackground(true);
    QPalette boxPalette = clockBox_->palette();
    boxPalette.setColor(QPalette::Window, StatusColors::faint(palette(), 0.05));
    clockBox_->setPalette(boxPalette);
    auto* box = new QVBoxLayout(clockBox_);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(4);
    fixClock_ = new QCheckBox(clockBox_);
    fixClock_->setObjectName(QStringLiteral("fixClock"));
    // The refresh ticks this box again from state_, with its signals blocked so that the handler
    // doesn't call itself.
    connect(fixClock_, &QCheckBox::toggled, this, [this](bool on) {
        state_.fixClock = on;
        refresh();
    });
    fixClockNote_ = captionLabel(clockBox_);
    fixClockNote_->setObjectName(QStringLiteral("clockFixNote"));
    fixClockNote_->setWordWrap(true);
    box->addWidget(fixClock_);
    box->addWidget(fixClockNote_);
    column->addWidget(clockBox_);
    return section;
}

QWidget* AlignSheet::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    autoAlign_ = new QPushButton(symbolIcon(QStringLiteral("wand.and.stars")), tr("Auto-Align"), footer);
    autoAlign_->setObjectName(QStringLiteral("autoAlign"));
    autoAlign_->setToolTip(tr("Use the clocks, then match the camera's data to the activity's"));
    autoAlign_->setAutoDefault(false);
    // Both buttons run place(). This one lets it try the clocks first, while the search button
    // goes straight to the search.
    connect(autoAlign_, &QPushButton::clicked, this, [this] { place(true); });
    search_ =
        new QPushButton(symbolIcon(QStringLiteral("magnifyingglass")), tr("Search Whole Activity"), footer);
    search_->setObjectName(QStringLiteral("search"));
    search_->setToolTip(
        tr("Ignore both clocks and find the clip anywhere in the activity by its speed or turns "
           "(for a camera or device with the wrong date)"));
    search_->setAutoDefault(false);
    connect(search_, &QPushButton::clicked, this, [this] { place(false); });
    spinner_ = new QProgressBar(footer);
    // An empty range turns the bar into a busy indicator, as the matching reports no progress.
    spinner_->setRange(0, 0);
    spinner_->setFixedSize(16, 16);
    spinner_->setTextVisible(false);
    shiftOthers_ = new QCheckBox(footer);
    shiftOthers_->setObjectName(QStringLiteral("shiftOthers"));
    shiftOthers_->setToolTip(
        tr("Other clips from this camera placed by its clock are usually off by the same amount."));
    connect(shiftOthers_, &QCheckBox::toggled, this, [this](bool on) { state_.shiftOthers = on; });
    unlink_ = new QPushButton(tr("Unlink"), footer);
    unlink_->setObjectName(QStringLiteral("unlink"));
    unlink_->setAutoDefault(false);
    connect(unlink_, &QPushButton::clicked, this, &AlignSheet::unlink);
    auto* cancel = new QPushButton(tr("Cancel"), footer);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    done_ = new QPushButton(tr("Done"), footer);
    done_->setObjectName(QStringLiteral("done"));
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &AlignSheet::done);
    row->addWidget(autoAlign_);
    row->addWidget(search_);
    row->addWidget(spinner_);
    row->addWidget(shiftOthers_);
    row->addStretch();
    row->addWidget(unlink_);
    row->addWidget(cancel);
    row->addWidget(done_);
    return footer;
}

// The sheet is requested by ride ID. The first lambda looks the ride up in the model and the
// second clears the ID again; both refer to model, which must outlive them.
void AlignSheet::presentRequests(AppModel& model, QWidget* window) {
    SheetPresenters::of(model).add(SheetPresenters::Sheet::align);
    presentItemSheets<AlignSheet, RideItem>(
        model, window, &AppModel::alignRideIDChanged, [&model] { return model.item(model.alignRideID()); },
        [&model] { model.setAlignRideID(std::nullopt); });
}

// A clip with a link opens exactly as it was saved, and no placement runs that could move it. A
// clip without one gets the first activity and an automatic placement, or no activity at all if
// the list is empty.
void AlignSheet::load() {
    if (!item_) return;
    if (!item_->link()) {
        const auto& activities = model_.activities();
        chooseActivity(activities.isEmpty() ? std::nullopt : std::optional(activities.front()->id()));
        return;
    }
    const DataLink& link = *item_->link();
    state_.activityID = link.activityID;
    // The anchor is the middle of the slider's range, so the slider starts out centred on the
    // saved offset.
    state_.offset = state_.anchor = link.alignment.offset;
    state_.method = link.alignment.method;
    state_.clockOffset = link.alignment.clockOffset;
    state_.margin = link.alignment.margin;
    loadSignals();
    // Shows the saved placement right away; the curves follow when the signal task calls refresh()
    // again.
    refresh();
}

void AlignSheet::chooseActivity(std::optional<UUID> id) {
    // Runs before place(), which finds the activity through state_.activityID.
    state_.choose(id);
    if (id) {
        place(true);
    } else {
        // No new task starts here, so both numbers are raised by hand to make results still under
        // way look outdated. Their callbacks then return early, and working has to be cleared here
        // or the spinner would stay.
        ++placeRequest_;
        ++signalRequest_;
        state_.working = false;
        refresh();
    }
}

// Loads the curves for the two charts' data without moving the clip. The task gets the ride, the
// clock correction and the activity's data up front, so it doesn't reach for item_ or model_ while
// it runs.
void AlignSheet::loadSignals() {
    const ActivityItem* activity = model_.activity(state_.activityID);
    if (!activity || !item_) return;
    // Only the newest request may write to state_. If requests 4 and 5 are both running and 4 ends
    // last, it no longer equals signalRequest_ and is dropped.
    const uint64_t request = ++signalRequest_;
    const UUID id = activity->id();
    runTask(
        this,
        [camera = item_->cameraRide(), correction = item_->clockCorrection(), target = activity->activity()] {
            return loadSignal(*camera, correction, *target);
        },
        [this, request, id](TaskOutcome<Loaded> outcome) {
            // Looked up again by ID, since the activity may have left the model while the task
            // ran.
            const ActivityItem* activity = model_.activity(id);
            if (request != signalRequest_ || state_.activityID != id || !outcome.value || !activity) return;
            state_.signal = std::move(outcome.value->signal);
            // An empty kind next to a loaded signal is how refresh() knows that there is nothing
            // to match.
            state_.kind = outcome.value->match ? std::optional(outcome.value->match->kind) : std::nullopt;
            state_.reference = std::move(outcome.value->reference);
            // A clock offset that is already known, such as the one saved in the link, is kept.
            // Otherwise it is the camera's clock start minus the activity's start: 10:05:00
            // against 10:00:00 gives 300.
            if (!state_.clockOffset && state_.signal->clockStart)
                state_.clockOffset = (*state_.signal->clockStart - activity->activity()->start).count();
            refresh();
        });
}

// Finds an offset in a task. An automatic run tries align() and falls back to search() if that
// finds nothing; otherwise only search() runs. The refresh at the end shows the spinner and
// disables both placement buttons while the task is under way.
void AlignSheet::place(bool automatically) {
    const ActivityItem* activity = model_.activity(state_.activityID);
    if (!activity || !item_) return;
    state_.working = true;
    state_.note.reset();
    // Counted apart from signalRequest_, so that loading curves doesn't cancel a placement.
    const uint64_t request = ++placeRequest_;
    const UUID id = activity->id();
    struct Placement {
        std::optional<ActivityAlignment> found;
        bool searched = false;
    };
    runTask(
        this,
        [camera = item_->cameraRide(), correction = item_->clockCorrection(), target = activity->activity(),
         automatically](std::stop_token stop) {
            const auto signal = ActivityAligner::signal(*camera, correction);
            Placement placement;
            if (automatically) placement.found = ActivityAligner::align(signal, *target, stop);
            if (!placement.found) {
                placement.found = ActivityAligner::search(signal, *target, stop);
                // Tells state_ which of the two methods gave the result, since an automatic run
                // may have ended in the search.
                placement.searched = true;
            }
            return placement;
        },
        [this, request, id, automatically](TaskOutcome<Placement> outcome) {
            // Only the newest placement for the chosen activity counts.
            if (request != placeRequest_ || state_.activityID != id) return;
            // A task that ended without a value counts as nothing found. It is marked as searched
            // only if the search was what the user asked for.
            const Placement placement = outcome.value.value_or(Placement{std::nullopt, !automatically});
            state_.placed(placement.found, placement.searched, automatically);
            // The task built its own signal and returned only the placement, so the curves are
            // loaded separately, after the offset is known.
            loadSignals();
            refresh();
        });
    refresh();
}

void AlignSheet::set(double offset) {
    state_.set(offset);
    refresh();
}

// The clips from the same camera that are linked to the activity chosen here. An unlinked clip
// gives nullopt, which never equals a chosen ID, so it stays out.
QList<RideItem*> AlignSheet::others() const {
    QList<RideItem*> result;
    if (!item_) return result;
    for (RideItem* ride : model_.sameCameraClips(*item_)) {
        const std::optional<UUID> linked =
            ride->link() ? std::optional(ride->link()->activityID) : std::nullopt;
        if (linked == state_.activityID) result << ride;
    }
    return result;
}

// The choice between correcting the camera and correcting the activity depends on whether the clip
// has a GPS clock. Without a chosen activity nothing is stored and the sheet just closes.
void AlignSheet::done() {
    if (state_.activityID && item_) {
        const AlignState::Commit commit = state_.commit(item_->hasGPSClock());
        // others() is evaluated before the call starts, so the list reflects the links as they
        // were before this commit changes them.
        model_.commitAlignment(*item_, *state_.activityID, state_.current(), commit.correctCamera,
                               commit.correctActivity, commit.alsoShift ? others() : QList<RideItem*>());
    }
    accept();
}

// Takes effect at once, without Done, and drops any offset edited in the sheet.
void AlignSheet::unlink() {
    if (item_) item_->apply(std::nullopt, nullptr, model_.overlay().units);
    accept();
}

// Turns mouse events on the two charts into changes of the offset. Every move is measured from the
// press position, not from the previous move, so small errors don't add up. Returning true keeps a
// handled event from the chart itself; everything else goes on to QDialog.
bool AlignSheet::eventFilter(QObject* watched, QEvent* event) {
    const bool onOverview = watched == overview_;
    const QEvent::Type type = event->type();
    const bool isMouse =
        type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if ((!onOverview && watched != detail_) || !item_ || !isMouse)
        return QDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const ActivityItem* activity = model_.activity(state_.activityID);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) break;
        pressX_ = mouse->position().x();
        // Ends a drag still held in state_, so that this one measures from the present offset.
        state_.endDrag();
        if (onOverview && activity) {
            // A press on the overview already counts as a drag of zero length, so a single click
            // can place the clip. The detail chart waits for movement.
            state_.dragOverview(pressX_, 0, overview_->width(), activity->activity()->duration(),
                                item_->cameraRide()->duration());
            refresh();
        }
        return true;
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::LeftButton)) break;
        const double translation = mouse->position().x() - pressX_;
        if (onOverview && activity) {
            state_.dragOverview(pressX_, translation, overview_->width(), activity->activity()->duration(),
                                item_->cameraRide()->duration());
        } else if (!onOverview && (state_.dragStart || std::fabs(translation) >= 2)) {
            state_.dragDetail(translation, detail_->width(), item_->cameraRide()->duration());
        }
        refresh();
        return true;
    }
    case QEvent::MouseButtonRelease:
        state_.endDrag();
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Writes state_ into the widgets and can be called at any time, also before the signals are
// loaded. Controls whose change signals lead back to state_ are set with those signals blocked.
// The part up to the early return works without an activity; what follows needs one.
void AlignSheet::refresh() {
    if (!item_) return;
    const ActivityItem* activity = model_.activity(state_.activityID);
    const bool hasGPSClock = item_->hasGPSClock();
    const ActivityAlignment current = state_.current();
    status_->setText(state_.statusText());
    const QColor statusColor = StatusColors::forCheck(current.needsCheck());
    QColor statusFill = statusColor;
    statusFill.setAlphaF(0.18f);
    status_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 3px 8px; "
                       "font-weight: 500; }")
            .arg(statusColor.name(), statusFill.name(QColor::HexArgb)));

    noActivity_->setVisible(!activity);
    activitySection_->setVisible(activity != nullptr);
    autoAlign_->setEnabled(activity && !state_.working);
    search_->setEnabled(activity && !state_.working);
    spinner_->setVisible(state_.working);
    done_->setEnabled(state_.activityID.has_value());
    unlink_->setVisible(item_->link().has_value());
    // Collected once for both the visibility and the count in the title.
    const QList<RideItem*> moving = others();
    shiftOthers_->setVisible(!moving.isEmpty() && state_.offersShiftOthers(hasGPSClock));
    shiftOthers_->setText(tr("Also move ") + countText(moving.size(), QStringLiteral("other clip")));
    {
        const QSignalBlocker block(shiftOthers_);
        shiftOthers_->setChecked(state_.shiftOthers);
    }
    // The rest reads the activity's data, but the sheet still has to shrink around the hidden
    // section first.
    if (!activity) {
        fitHeight();
        return;
    }

    const Activity& record = *activity->activity();
    const double clipDuration = item_->cameraRide()->duration();
    {
        const QSignalBlocker block(picker_);
        picker_->setCurrentIndex(picker_->findData(QString::fromStdString(activity->id().text())));
    }
    overviewCaption_->setText(tr("Whole activity · %1 · drag your clip to place it roughly")
                                  .arg(QString::fromStdString(TimeFormat::clock(record.duration(), false))));
    // The clip's start by the activity's clock: a start of 10:00:00 and an offset of 90 give
    // 10:01:30. A negative offset lies before the activity.
    clipDate_->setText(itemDateTimeText(record.start + std::chrono::duration<double>(state_.offset)));
    std::vector<OverviewChart::Clip> spans;
    for (const RideItem* other : model_.clips(*activity))
        if (other != item_)
            spans.push_back({other->link()->alignment.offset, other->cameraRide()->duration(), false});
    spans.push_back({state_.offset, clipDuration, true});
    overview_->set(activity->activity(), std::move(spans));

    const QString extension = QFileInfo(QString::fromStdString(activity->url().string())).suffix().toUpper();
    cameraLegend_->setText(state_.kind ? QString::fromUtf8(ActivityAligner::cameraTitle(*state_.kind))
                                       : tr("Camera"));
    activityLegend_->setText(extension + QLatin1Char(' ') +
                             (state_.kind == MatchKind::turns ? tr("turning (GPS track)") : tr("speed")));
    detail_->set({state_.cameraSeries(), state_.reference, state_.kind, state_.offset, clipDuration});
    // A note from the last placement comes before the standing explanations. While the signal is
    // still loading neither of those applies and the note stays hidden.
    if (state_.note) {
        detailNote_->setText(*state_.note);
        setInk(detailNote_, StatusColors::orange());
    } else if (state_.signal && !state_.kind) {
        detailNote_->setText(
            tr("Nothing to match: the clip has no GPS speed or gyro data, or the activity has no "
               "speed or GPS track. Place it by hand."));
        detailNote_->setForegroundRole(QPalette::PlaceholderText);
    } else if (state_.kind == MatchKind::turns) {
        detailNote_->setText(
            tr("No GPS fix in the clip, so it's matched on turns: the camera's gyro against the "
               "bends in the activity's GPS track."));
        detailNote_->setForegroundRole(QPalette::PlaceholderText);
    } else {
        detailNote_->clear();
    }
    detailNote_->setVisible(!detailNote_->text().isEmpty());

    {
        // Setting the range can push the old value to a new limit and emit valueChanged, which
        // would overwrite the offset. With signals blocked, an offset outside the range only rests
        // the handle at the end while state_ keeps the true value.
        const QSignalBlocker block(slider_);
        // The range is 60 s either side of the anchor, not of the offset, so it doesn't move under
        // the handle during a drag. An anchor of 12.5 gives 125 and a range from -475 to 725. The
        // clamp leaves room to add 600 without overflowing an int.
        const int middle = static_cast<int>(std::clamp(std::round(state_.anchor * 10), -2e9, 2e9));
        slider_->setRange(middle - 600, middle + 600);
        slider_->setValue(static_cast<int>(std::clamp(std::round(state_.offset * 10), -2e9, 2e9)));
    }
    startText_->setText(AlignState::startText(state_.offset));
    clockText_->setText(state_.clockText());

    // The date in the ride comes first; the item's start date stands in when there is none.
    const std::optional<Date> clipDate =
        item_->cameraRide()->creationDate() ? item_->cameraRide()->creationDate() : item_->startDate();
    clockBox_->setVisible(state_.clockFixOffered() && clipDate);
    if (clockBox_->isVisible()) {
        // How far the placement lies from what the clocks say. clockFixOffered() must be true only
        // when clockOffset is set, as it is dereferenced here.
        const double delta = state_.offset - *state_.clockOffset;
        const qsizetype n = model_.sameCameraClipsWithoutGPS(*item_).size();
        {
            const QSignalBlocker block(fixClock_);
            fixClock_->setChecked(state_.fixClock);
        }
        if (hasGPSClock) {
            // The sign turns because the activity's clock moves, not the camera's. If the clocks
            // say 0 but the clip belongs at 3600, the activity really began an hour earlier, so
            // the text shows -3600.
            fixClock_->setText(tr("Correct %1's time by %2")
                                   .arg(QString::fromStdString(record.name),
                                        QString::fromStdString(ActivityAlignment::duration(-delta, true))));
            fixClockNote_->setText(
                tr("The camera's GPS time is right, so the activity's clock is off. Correcting it "
                   "lets other clips line up with it automatically."));
        } else {
            // The old date includes the correction already in force, so the arrow shows the change
            // from the date in use now. The new one is the moment in the activity where the clip
            // has been placed.
            const Date from = *clipDate + std::chrono::duration<double>(item_->clockCorrection());
            const Date to = record.start + std::chrono::duration<double>(state_.offset);
            fixClock_->setText(
                tr("Correct the camera's clock: %1 → %2").arg(itemDateText(from), itemDateText(to)));
            fixClockNote_->setText(
                tr("Saved in the project; the video files aren't changed. ") +
                (n == 0
                     ? tr("Its date shows corrected in the sidebar.")
                     : (n == 1
                            ? tr("Also corrects 1 other clip from this camera without GPS time, and lines "
                                 "them up.")
                            : tr("Also corrects %1 other clips from this camera without GPS time, and lines "
                                 "them up.")
                                  .arg(n))));
        }
    }
    fitHeight();
}

void AlignSheet::fitHeight() {
    // The rows just shown or hidden and the captions wrapped at the sheet's
    // fixed width all count before the sheet takes its height. Nested boxes
    // pass a new height up one event at a time, so they are asked here,
    // innermost first.
    for (QWidget* nested : {clockBox_, activitySection_}) {
        // activate() lays the box out now instead of at the next event, and updateGeometry() tells
        // the layout around it that its cached size is out of date.
        nested->layout()->activate();
        nested->updateGeometry();
    }
    QLayout* column = layout();
    column->activate();
    // The height of wrapped captions depends on the width, so a plain size hint could come out too
    // low. The width never changes here, and the layout's minimum height is the lower limit.
    const int needed =
        column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalSizeHint().height();
    resize(width(), std::max(needed, column->totalMinimumSize().height()));
}

} // namespace vexa::app
