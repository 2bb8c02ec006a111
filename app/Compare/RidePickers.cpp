/*
 * Lets the user choose ride A and ride B in two combo boxes or swap them. A choice goes to the
 * model, and the model's change signals call refresh, which fills both boxes anew from its rides
 * and selection. A swap, or a change made elsewhere, therefore reaches the boxes by the same path
 * as a choice made in them.
 */
#include "app/Compare/RidePickers.h"

#include "app/Compare/CompareText.h"
#include "app/Compare/RiderDot.h"
#include "app/Core/AppModel.h"
#include "app/Inspect/OverlayText.h"
#include "app/Style/ElidingComboBox.h"
#include "app/Style/SymbolIcon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

namespace vexa::app {

namespace {

constexpr int shortestChoice = 12;

std::optional<UUID> chosenID(const QComboBox* combo) {
    const QString text = combo->currentData().toString();
    // Empty data belongs to the "Choose…" entry, so picking it clears that side of the comparison.
    if (text.isEmpty()) return std::nullopt;
    return UUID::parse(text.toStdString());
}

} // namespace

RidePickers::RidePickers(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(picker(tr("Ride A"), pickerA_, dotA_), 1);
    swap_ = new QToolButton(this);
    swap_->setIcon(symbolIcon(QStringLiteral("arrow.left.arrow.right")));
    swap_->setToolTip(tr("Swap A and B"));
    swap_->setAccessibleName(tr("Swap A and B"));
    swap_->setAutoRaise(true);
    connect(swap_, &QToolButton::clicked, this, [this] { model_.swapCompareRides(); });
    row->addWidget(swap_);
    row->addWidget(picker(tr("Ride B"), pickerB_, dotB_), 1);

    // activated is sent when the user picks an entry, not when setCurrentIndex is called, so
    // refilling the boxes does not write back to the model.
    connect(pickerA_, &QComboBox::activated, this, [this] { model_.setCompareAID(chosenID(pickerA_)); });
    connect(pickerB_, &QComboBox::activated, this, [this] { model_.setCompareBID(chosenID(pickerB_)); });
    for (auto signal : {&AppModel::ridesChanged, &AppModel::compareAIDChanged, &AppModel::compareBIDChanged,
                        &AppModel::overlayChanged})
        connect(&model_, signal, this, &RidePickers::refresh);
    refresh();
}

// Builds one side of the row and hands its combo box and dot back through the references, so both
// calls must come before the connections and the first refresh.
QWidget* RidePickers::picker(const QString& title, QComboBox*& combo, RiderDot*& dot) {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    dot = new RiderDot(10, box);
    row->addWidget(dot);
    auto* label = new QLabel(title, box);
    row->addWidget(label);
    // A long ride name shows shortened with "…" rather than push the window wider.
    combo = new ElidingComboBox(shortestChoice, box);
    label->setBuddy(combo);
    row->addWidget(combo, 1);
    return box;
}

void RidePickers::refresh() {
    dotA_->setColor(OverlayText::qColor(OverlayText::riderColor(model_.overlay(), 0)));
    dotB_->setColor(OverlayText::qColor(OverlayText::riderColor(model_.overlay(), 1)));
    fill(pickerA_, model_.compareAID());
    fill(pickerB_, model_.compareBID());
}

void RidePickers::fill(QComboBox* combo, const std::optional<UUID>& selected) {
    // Clearing and filling move the current index several times; blocked, the box does not report
    // these passing states as changes.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(tr("Choose…"), QString());
    int current = 0;
    for (const RideItem* ride : model_.rides()) {
        const QString id = QString::fromStdString(ride->id().text());
        combo->addItem(
            compare::rideChoiceText(QString::fromStdString(ride->ride()->name()), ride->dateText()), id);
        // The entry just added is the last one: with "Choose…" at 0, the second ride makes the
        // count 3 and has index 2. If no ride matches the selection, the index stays 0 and
        // "Choose…" shows.
        if (selected && *selected == ride->id()) current = combo->count() - 1;
    }
    combo->setCurrentIndex(current);
}

} // namespace vexa::app
