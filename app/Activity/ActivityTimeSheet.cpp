/*
 * Edits one start time, start_, and shows how far it lies from the recorded one. The shift buttons
 * and Reset go through setStart(), which also updates the editor; typing in the editor writes
 * start_ directly and must not loop back. Both routes end in refresh(), which derives the shift
 * text and the Reset state from start_. The model sees nothing until apply() passes on the total
 * shift.
 */
#include "app/Activity/ActivityTimeSheet.h"

#include "Activity/ActivityAlignment.h"
#include "app/Activity/ItemSheetRequests.h"
#include "app/Core/AppModel.h"
#include "app/Core/ItemText.h"
#include "app/Core/SheetPresenters.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <iterator>

namespace vexa::app {

namespace {

// Rounds to whole milliseconds, so 1.2346 s becomes 1235 ms. A start that isn't finite can't be
// rounded to an integer and shows as the epoch instead.
QDateTime toDateTime(Date date) {
    const double ms = date.time_since_epoch().count() * 1000;
    return QDateTime::fromMSecsSinceEpoch(std::isfinite(ms) ? std::llround(ms) : 0).toLocalTime();
}

Date fromDateTime(const QDateTime& time) {
    return Date(std::chrono::duration<double>(static_cast<double>(time.toMSecsSinceEpoch()) / 1000));
}

// The backward steps fill the first half, which the constructor's grid relies on to put them in
// the upper row.
constexpr double steps[] = {-86400, -3600, -60, -1, 1, 60, 3600, 86400};

} // namespace

ActivityTimeSheet::ActivityTimeSheet(AppModel& model, ActivityItem& item, QWidget* parent)
    : QDialog(parent), model_(model), item_(&item), edit_(new QDateTimeEdit(this)),
      recorded_(new QLabel(this)), shiftText_(new QLabel(this)), reset_(new QPushButton(tr("Reset"), this)) {
    setObjectName(QStringLiteral("activityTimeSheet"));
    setWindowTitle(tr("Adjust Activity Time"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = new QLabel(tr("Adjust Activity Time"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    const QString name = QString::fromStdString(item.activity()->name);
    auto* explanation =
        new QLabel(tr("If the device or app recorded the wrong date or time zone, set when %1 "
                      "really started. Clips are lined up again (ones placed by hand stay put).")
                       .arg(name),
                   this);
    explanation->setWordWrap(true);
    explanation->setTextFormat(Qt::PlainText);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(explanation);

    auto* startedRow = new QHBoxLayout;
    startedRow->addWidget(new QLabel(tr("Started"), this));
    edit_->setObjectName(QStringLiteral("started"));
    edit_->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral("  HH:mm"));
    edit_->setCalendarPopup(true);
    startedRow->addWidget(edit_, 1);
    column->addLayout(startedRow);
    connect(edit_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& time) {
        // The editor shows minutes; the seconds the start had stay.
        const double seconds = std::fmod(start_.time_since_epoch().count(), 60.0);
        // Takes off whatever seconds the editor's value carries before adding those of start_, or
        // they would count twice. With start_ at 10:15:42.5 and the hour changed to 11, minute is
        // 11:15:00 and the new start 11:15:42.5.
        const QDateTime minute = time.addSecs(-time.time().second()).addMSecs(-time.time().msec());
        start_ = fromDateTime(minute) + std::chrono::duration<double>(std::isfinite(seconds) ? seconds : 0);
        refresh();
    });

    // Back steps above, forward steps below: eight in one row don't fit the sheet.
    auto* shiftRow = new QGridLayout;
    shiftRow->setSpacing(6);
    auto* shiftLabel = new QLabel(tr("Shift"), this);
    shiftLabel->setForegroundRole(QPalette::PlaceholderText);
    shiftRow->addWidget(shiftLabel, 0, 0);
    // Half the steps, rounded up: (8 + 1) / 2 = 4.
    const int perRow = static_cast<int>(std::size(steps) + 1) / 2;
    int placed = 0;
    for (const double step : steps) {
        auto* button = new QPushButton(label(step), this);
        button->setObjectName(QStringLiteral("shift%1").arg(static_cast<long long>(step)));
        // Push buttons in a dialog are auto-default unless told otherwise, and Return would then
        // press the focused one instead of Apply.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this,
                [this, step] { setStart(start_ + std::chrono::duration<double>(step)); });
        // Column 0 holds the caption, hence the 1. Index 5, the one-minute step, lands in row 1,
        // column 2.
        shiftRow->addWidget(button, placed / perRow, 1 + placed % perRow);
        ++placed;
    }
    shiftRow->setColumnStretch(perRow + 1, 1);
    column->addLayout(shiftRow);

    auto* recordedRow = new QHBoxLayout;
    recorded_->setText(tr("Recorded as %1").arg(itemDateTimeText(item.original()->start)));
    shiftText_->setObjectName(QStringLiteral("shiftText"));
    shiftText_->setForegroundRole(QPalette::PlaceholderText);
    recordedRow->addWidget(recorded_);
    recordedRow->addWidget(shiftText_);
    recordedRow->addStretch();
    column->addLayout(recordedRow);

    auto* buttons = new QHBoxLayout;
    reset_->setAutoDefault(false);
    connect(reset_, &QPushButton::clicked, this, [this] {
        // item_ is a QPointer and turns null if the item is deleted while the sheet is open.
        if (item_) setStart(item_->original()->start);
    });
    buttons->addWidget(reset_);
    buttons->addStretch();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* applyButton = new QPushButton(tr("Apply"), this);
    applyButton->setObjectName(QStringLiteral("apply"));
    applyButton->setDefault(true);
    connect(applyButton, &QPushButton::clicked, this, &ActivityTimeSheet::apply);
    buttons->addWidget(cancel);
    buttons->addWidget(applyButton);
    column->addLayout(buttons);

    // Opens on the activity's present start, not the recorded one, so a difference of half a
    // second or more shows at once and Reset is enabled.
    setStart(item.activity()->start);
}

// The request is an ID that the first lambda turns into an item. Both lambdas hold a reference to
// model, which has to outlive them.
void ActivityTimeSheet::presentRequests(AppModel& model, QWidget* window) {
    SheetPresenters::of(model).add(SheetPresenters::Sheet::activityTime);
    presentItemSheets<ActivityTimeSheet, ActivityItem>(
        model, window, &AppModel::adjustTimeActivityIDChanged,
        [&model] { return model.activity(model.adjustTimeActivityID()); },
        [&model] { model.setAdjustTimeActivityID(std::nullopt); });
}

// The exact comparisons hold because the steps are whole numbers, which a double stores exactly. A
// size outside the table would be titled as one second.
QString ActivityTimeSheet::label(double step) {
    const QString sign = step > 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    const double size = std::fabs(step);
    const QString unit = size == 86400  ? QStringLiteral("1 d")
                         : size == 3600 ? QStringLiteral("1 h")
                         : size == 60   ? QStringLiteral("1 m")
                                        : QStringLiteral("1 s");
    return sign + unit;
}

void ActivityTimeSheet::setStart(Date start) {
    start_ = start;
    // Without the blocker the editor's change signal would run the handler above, which rebuilds
    // start_ from a value rounded to milliseconds.
    const QSignalBlocker block(edit_);
    edit_->setDateTime(toDateTime(start));
    refresh();
}

double ActivityTimeSheet::shift() const {
    return item_ ? (start_ - item_->original()->start).count() : 0;
}

void ActivityTimeSheet::refresh() {
    const double seconds = shift();
    // Less than half a second counts as unshifted, so 0.4 hides the text and disables Reset.
    const bool shifted = std::fabs(seconds) >= 0.5;
    shiftText_->setVisible(shifted);
    shiftText_->setText(QStringLiteral("\u00b7 ") +
                        QString::fromStdString(ActivityAlignment::duration(seconds, true)));
    reset_->setEnabled(shifted);
}

// Passes the total from the recorded start, not the change made in this session: recorded 08:00
// and edited to 08:59 gives 3540, whatever the start was on opening. The sheet closes even if the
// item is gone.
void ActivityTimeSheet::apply() {
    if (item_ && std::isfinite(shift())) model_.setTimeShift(*item_, shift());
    accept();
}

} // namespace vexa::app
