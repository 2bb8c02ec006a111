/*
 * Binds the reading's settings to widgets in both directions through the working copy, which holds
 * the values; the widgets only mirror them. A user's edit goes from a widget's signal into
 * setTuning() or setRange(). In the other direction, refresh() reads the copy and sets the
 * widgets, with the signals of the sliders and boxes blocked so that showing a value never counts
 * as an edit. The constructor must have built all the widgets before refresh() runs, since it uses
 * them unchecked.
 */
#include "app/Engine/ReadingSection.h"

#include "Engine/EngineAnalysis.h"
#include "app/Core/RideItem.h"
#include "app/Engine/EnginePanelTexts.h"
#include "app/Engine/EngineWorkingCopy.h"
#include "app/Style/InspectStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vexa::app {
namespace {

// QSlider counts in whole numbers, so a setting from 0 to 1 is shown in steps of 0.001: 0.25 sits
// at position 250.
constexpr int sliderSteps = 1000;

} // namespace

ReadingSection::ReadingSection(AppModel& model, EngineWorkingCopy& copy, QWidget* parent)
    : EngineSection(model, copy, parent) {
    auto* column = EngineLook::stack(this, 10);
    column->addWidget(InspectStyle::heading(tr("Reading"), this));

    // The row has a widget of its own so that refresh() can hide the label and both fields
    // together.
    range_ = new QWidget(this);
    auto* range = new QHBoxLayout(range_);
    range->setContentsMargins(0, 0, 0, 0);
    range->setSpacing(4);
    auto* rangeLabel = new QLabel(tr("RPM range"), range_);
    rangeLabel->setFont(InspectStyle::captionFont(rangeLabel));
    range->addWidget(rangeLabel);
    range->addStretch(1);
    idle_ = new QLineEdit(range_);
    idle_->setObjectName(QStringLiteral("idleRPM"));
    idle_->setAccessibleName(tr("Idle"));
    idle_->setPlaceholderText(tr("Idle"));
    idle_->setFixedWidth(56);
    max_ = new QLineEdit(range_);
    max_->setObjectName(QStringLiteral("maxRPM"));
    max_->setAccessibleName(tr("Max"));
    max_->setPlaceholderText(tr("Max"));
    max_->setFixedWidth(62);
    for (QLineEdit* field : {idle_, max_}) {
        field->setAlignment(Qt::AlignRight);
        // Both fields share one handler, and the captured pointer tells it which end of the range
        // was typed. editingFinished comes on Return or when focus leaves, so half-typed numbers
        // are not read.
        connect(field, &QLineEdit::editingFinished, this, [this, field] { readRange(field); });
    }
    range->addWidget(idle_);
    range->addWidget(new QLabel(QStringLiteral("–"), range_));
    range->addWidget(max_);
    column->addWidget(range_);

    smoothing_ = slider(QStringLiteral("smoothing"), tr("Responsive"), tr("Smooth"),
                        tr("How quickly the RPM may change. Smooth rides over brief misreadings; responsive "
                           "follows fast blips."),
                        &EngineTuning::smoothing, column);
    gearTrust_ = slider(QStringLiteral("gearTrust"), tr("Sound"), tr("Gears"),
                        tr("When the sound and the gear lines disagree, which wins. Gears fixes readings at "
                           "double the real RPM."),
                        &EngineTuning::gearTrust, column);
    readings_ = slider(QStringLiteral("readings"), tr("Clearest"), tr("More readings"),
                       tr("How clearly the engine must be heard to count. More readings fills more of the "
                          "ride but trusts weaker sound."),
                       &EngineTuning::readings, column);
    fill_ = toggle(QStringLiteral("fillFromGears"), tr("Fill in from gear and speed where it's hard to hear"),
                   &EngineTuning::fillFromGears, column);
    talking_ = toggle(QStringLiteral("leaveOutTalking"), tr("Leave out people talking"),
                      &EngineTuning::leaveOutTalking, column);

    restore_ = new QPushButton(tr("Restore Defaults"), this);
    restore_->setObjectName(QStringLiteral("restoreDefaults"));
    // Written as this->copy() because the constructor's parameter has the same name and would hide
    // the accessor.
    connect(restore_, &QPushButton::clicked, this, [this] { this->copy().restoreDefaults(); });
    column->addWidget(restore_, 0, Qt::AlignLeft);
}

// Builds one slider with its end labels and adds it to the column. The member pointer picks the
// EngineTuning value it edits, so one function serves all three. The slider's parent is the box
// that also holds the labels and the tooltip; refresh() relies on this to disable them together.
QSlider* ReadingSection::slider(const QString& name, const QString& left, const QString& right,
                                const QString& help, double EngineTuning::*field, QVBoxLayout* column) {
    auto* box = new QWidget(this);
    box->setToolTip(help);
    auto* boxColumn = EngineLook::stack(box, 2);
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(name);
    slider->setRange(0, sliderSteps);
    slider->setPageStep(sliderSteps / 10);
    // Changes one value in a copy of the whole tuning and hands that back, so the other settings
    // stay as they are. valueChanged also fires when code moves the slider, which is why refresh()
    // blocks it.
    connect(slider, &QSlider::valueChanged, this, [this, field](int value) {
        EngineTuning tuning = copy().tuning();
        // The cast matters: as whole numbers, 250 / 1000 would be 0 instead of 0.25.
        tuning.*field = double(value) / sliderSteps;
        copy().setTuning(std::move(tuning));
    });
    boxColumn->addWidget(slider);
    auto* ends = new QHBoxLayout;
    auto* leftLabel = EngineLook::secondaryText(box, 0.75);
    leftLabel->setText(left);
    auto* rightLabel = EngineLook::secondaryText(box, 0.75);
    rightLabel->setText(right);
    ends->addWidget(leftLabel);
    ends->addStretch(1);
    ends->addWidget(rightLabel);
    boxColumn->addLayout(ends);
    column->addWidget(box);
    return slider;
}

// Does for an on/off setting what slider() does for a number. The helper also gives back the row
// around the box, and it is this row that goes into the column.
QCheckBox* ReadingSection::toggle(const QString& name, const QString& text, bool EngineTuning::*field,
                                  QVBoxLayout* column) {
    QWidget* row = nullptr;
    QCheckBox* box = EngineLook::wrappingCheckBox(text, this, &row);
    box->setObjectName(name);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        EngineTuning tuning = copy().tuning();
        tuning.*field = on;
        copy().setTuning(std::move(tuning));
    });
    column->addWidget(row);
    return box;
}

void ReadingSection::readRange(QLineEdit* field) {
    // Return leaves the focus in the field, and refresh() skips a focused field that is marked as
    // modified. Without clearing the mark first, a refused text would stay on show.
    field->setModified(false);
    const auto end = field == idle_ ? EngineTuningEdits::RangeEnd::idle : EngineTuningEdits::RangeEnd::max;
    // A text that is no number and a value that setRange() refuses both fall through to the
    // refresh below.
    if (const auto typed = EnginePanelTexts::readNumber(field->text(), QLocale()))
        if (copy().setRange(end, *typed)) return;
    refresh(); // the field shows the value kept
}

void ReadingSection::refresh() {
    const RideItem* item = copy().item();
    // With no item or no analysis there is nothing to show, and the widgets keep their last state.
    if (!item || !item->engine()) return;
    const EngineAnalysis& reading = *item->engine();
    const auto& profile = copy().profile();
    const EngineTuning& tuning = copy().tuning();
    // Disabling the section disables its children too, whatever the calls further down set for
    // single rows.
    setEnabled(copy().isReady());
    range_->setVisible(profile.has_value());
    if (profile) {
        // A field being typed in keeps what the user typed until it is read.
        const auto show = [](QLineEdit* field, double rpm) {
            if (!(field->hasFocus() && field->isModified()))
                field->setText(EnginePanelTexts::number(rpm, QLocale()));
        };
        show(idle_, profile->idleRPM);
        show(max_, profile->maxRPM);
    }
    // Values outside 0 to 1 are clamped, and NaN or infinity becomes 0, since neither can be
    // turned into a position. The blocker also protects precision: 0.4567 is shown at 457, and an
    // unblocked signal would write 0.457 back into the tuning.
    const auto place = [](QSlider* slider, double value) {
        const QSignalBlocker quiet(slider);
        slider->setValue(
            int(std::lround(std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0) * sliderSteps)));
    };
    place(smoothing_, tuning.smoothing);
    place(gearTrust_, tuning.gearTrust);
    place(readings_, tuning.readings);
    {
        const QSignalBlocker quietFill(fill_), quietTalking(talking_);
        fill_->setChecked(tuning.fillFromGears);
        talking_->setChecked(tuning.leaveOutTalking);
    }
    // Without speed in the reading, the two gear settings are disabled. Going through the parent
    // also dims the labels around the slider.
    gearTrust_->parentWidget()->setEnabled(reading.hadSpeed());
    fill_->parentWidget()->setEnabled(reading.hadSpeed());
    restore_->setEnabled(!tuning.hasDefaultSettings());
}

} // namespace vexa::app
