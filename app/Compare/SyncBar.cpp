/*
 * Lays out two groups of controls, format with layout and synchronisation, and keeps them in step
 * with the model. A user's choice goes only to the model; the model's change signals then lead to
 * refresh, which reads the values back into the controls. refresh ends in arrange, which also runs
 * on each resize and moves the sync group between the two rows by the width at hand. Both groups
 * must exist before the signals are connected, since refresh and arrange use them unchecked.
 */
#include "app/Compare/SyncBar.h"

#include "Render/ExportPreset.h"
#include "app/Compare/CompareText.h"
#include "app/Core/AppModel.h"
#include "app/Style/SegmentedControl.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

// Also enters the sum in fitsOneRow, so the width test follows the spacing the rows really use.
constexpr int rowSpacing = 12;

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

SyncBar::SyncBar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The bar chooses its rows by the width it gets, so one row never forces its width on the window.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    // Ignored makes the parent layout disregard the bar's width hint, so the bar can become
    // narrower than its contents and arrange can react.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    firstRow_ = new QHBoxLayout;
    firstRow_->setSpacing(rowSpacing);
    secondRow_ = new QHBoxLayout;
    secondRow_->setSpacing(rowSpacing);
    column->addLayout(firstRow_);
    column->addLayout(secondRow_);
    formatControls_ = makeFormatControls();
    syncControls_ = makeSyncControls();
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(18);
    divider_ = line;
    firstRow_->addWidget(formatControls_);
    firstRow_->addWidget(divider_);
    firstRow_->addWidget(syncControls_);
    firstRow_->addStretch(1);
    // The sync group goes in front of this stretch when it moves down, which keeps it at the
    // leading edge.
    secondRow_->addStretch(1);

    // refresh rereads all the state it shows, so one slot serves every signal, whichever value
    // changed.
    for (auto signal :
         {&AppModel::presetIDChanged, &AppModel::compareLayoutChanged, &AppModel::compareSyncChanged,
          &AppModel::compareMarkingChanged, &AppModel::syncMarksByPairChanged, &AppModel::compareAIDChanged,
          &AppModel::compareBIDChanged})
        connect(&model_, signal, this, &SyncBar::refresh);
    refresh();
}

QWidget* SyncBar::makeFormatControls() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    auto* formatLabel = new QLabel(tr("Format"), box);
    format_ = new QComboBox(box);
    format_->setToolTip(tr("Export format — the preview and cropping follow it"));
    for (const ExportPreset& preset : ExportPreset::all())
        format_->addItem(QString::fromStdString(preset.title()), QString::fromStdString(preset.id));
    format_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    formatLabel->setBuddy(format_);
    // activated fires only for a choice by the user, not for setCurrentIndex, so refresh cannot
    // write back to the model here. The preset is identified by the id stored as item data, not by
    // its position.
    connect(format_, &QComboBox::activated, this,
            [this] { model_.setPresetID(format_->currentData().toString().toStdString()); });
    auto* layoutLabel = new QLabel(tr("Layout"), box);
    layout_ = new QComboBox(box);
    for (LayoutChoice choice : allLayoutChoices)
        layout_->addItem(title(choice));
    layoutLabel->setBuddy(layout_);
    // The items were added in the order of allLayoutChoices, so the item index is also the index
    // into that array.
    connect(layout_, &QComboBox::activated, this,
            [this](int index) { model_.setCompareLayout(allLayoutChoices.at(size_t(index))); });
    for (QWidget* w : {static_cast<QWidget*>(formatLabel), static_cast<QWidget*>(format_),
                       static_cast<QWidget*>(layoutLabel), static_cast<QWidget*>(layout_)})
        row->addWidget(w);
    return box;
}

QWidget* SyncBar::makeSyncControls() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(secondaryLabel(tr("Sync"), box));
    sync_ = new SegmentedControl({tr("GPS"), tr("Manual marks")}, box);
    sync_->setAccessibleName(tr("Sync"));
    // Segment 0 is GPS and segment 1 manual marks; refresh uses the same numbering in reverse.
    connect(sync_, &SegmentedControl::chosen, this, [this](int segment) {
        model_.setCompareSync(segment == 0 ? RideAlignment::Method::gps : RideAlignment::Method::manual);
    });
    row->addWidget(sync_);
    view_ = new SegmentedControl({tr("Mark"), tr("Preview")}, box);
    view_->setAccessibleName(tr("View"));
    connect(view_, &SegmentedControl::chosen, this,
            [this](int segment) { model_.setCompareMarking(segment == 0); });
    row->addWidget(view_);
    count_ = secondaryLabel(QString(), box);
    row->addWidget(count_);
    return box;
}

void SyncBar::refresh() {
    {
        const QSignalBlocker block(format_);
        // findData gives -1 for an id that is not in the list, which leaves the box with no
        // selection.
        format_->setCurrentIndex(format_->findData(QString::fromStdString(model_.presetID())));
    }
    {
        const QSignalBlocker block(layout_);
        for (size_t i = 0; i < allLayoutChoices.size(); ++i)
            if (allLayoutChoices[i] == model_.compareLayout()) layout_->setCurrentIndex(int(i));
    }
    const bool manual = model_.compareSync() == RideAlignment::Method::manual;
    sync_->setCurrent(manual ? 1 : 0);
    view_->setCurrent(model_.compareMarking() ? 0 : 1);
    view_->setVisible(manual);
    count_->setText(compare::markCountText(model_.compareMarks().size()));
    // The count and the Mark/Preview switch have a meaning only for manual marks, so both are
    // hidden with GPS.
    count_->setVisible(manual);
    // Comes last because showing or hiding the switch and the count changes the width the sync
    // group asks for.
    arrange();
}

// Adds the two groups, one pixel for the divider and a gap on each side of it. Groups of 300 and
// 400 need 300 + 12 + 1 + 12 + 400 = 725, so 725 available pixels give one row and 724 give two.
bool SyncBar::fitsOneRow(int available, int formatWidth, int syncWidth) {
    return formatWidth + rowSpacing + 1 + rowSpacing + syncWidth <= available;
}

void SyncBar::arrange() {
    const bool one =
        fitsOneRow(width(), formatControls_->sizeHint().width(), syncControls_->sizeHint().width());
    // Leaves the layouts alone when the group already sits in the right row, so the many calls
    // during a resize cost little. oneRow_ alone is not relied on; the row must really hold the
    // group.
    if (one == oneRow_ && (one ? firstRow_ : secondRow_)->indexOf(syncControls_) >= 0) return;
    oneRow_ = one;
    // Taken out of both rows, since removing a widget from a layout that does not hold it does
    // nothing.
    firstRow_->removeWidget(syncControls_);
    secondRow_->removeWidget(syncControls_);
    // Index 2 puts the group after the format controls and the divider, and before the stretch.
    if (one)
        firstRow_->insertWidget(2, syncControls_);
    else
        secondRow_->insertWidget(0, syncControls_);
    divider_->setVisible(one);
}

void SyncBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

} // namespace vexa::app
