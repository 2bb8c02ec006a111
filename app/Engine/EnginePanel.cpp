/*
 * Switches the tab between an offer of a reading and a stack of sections, depending on whether the
 * ride has one. All of them work on one copy owned by the panel: its change signal runs refresh,
 * which passes the update down. Adding pins and spans is handed to the fixes section.
 */
#include "app/Engine/EnginePanel.h"

#include "app/Core/RideItem.h"
#include "app/Engine/EngineHeader.h"
#include "app/Engine/EnginePanelTexts.h"
#include "app/Engine/EngineTuningEdits.h"
#include "app/Engine/FixesSection.h"
#include "app/Engine/GearChart.h"
#include "app/Engine/GearLinesSection.h"
#include "app/Engine/PinEditor.h"
#include "app/Engine/ReadingSection.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"

#include <QVBoxLayout>

namespace vexa::app {

EnginePanel::EnginePanel(AppModel& model, RideItem& item, std::function<double()> playhead, QWidget* parent)
    : QWidget(parent), copy_(new EngineWorkingCopy(model, item, this)) {
    setObjectName(QStringLiteral("enginePanel"));
    QVBoxLayout* column = InspectStyle::scrollingColumn(this);
    column->setSpacing(16);
    notRead_ = new EngineNotRead(model, *copy_, this);
    column->addWidget(notRead_);
    reading_ = new QWidget(this);
    auto* sections = EngineLook::stack(reading_, 16);
    // Kept apart from the list too, since the panel's pin and span calls go straight to it.
    fixes_ = new FixesSection(model, *copy_, std::move(playhead), reading_);
    sections_ = {new EngineHeader(model, *copy_, reading_), new GearLinesSection(model, *copy_, reading_),
                 new ReadingSection(model, *copy_, reading_), fixes_};
    for (EngineSection* section : sections_)
        sections->addWidget(section);
    column->addWidget(reading_);
    column->addStretch(1);
    connect(copy_, &EngineWorkingCopy::changed, this, &EnginePanel::refresh);
    // The signal only reports later changes, so the first state is set by hand.
    refresh();
}

void EnginePanel::addPin(double rpm) {
    fixes_->addPin(rpm);
}

void EnginePanel::addSpan(std::optional<int64_t> gear) {
    fixes_->addSpan(gear);
}

void EnginePanel::openPinEditor() {
    fixes_->openPinEditor();
}

PinEditor* EnginePanel::pinEditor() const {
    return fixes_->pinEditor();
}

QToolButton& EnginePanel::inOutButton() const {
    return fixes_->inOutButton();
}

void EnginePanel::refresh() {
    const RideItem* item = copy_->item();
    // With the ride gone the tab stays as it was.
    if (!item) return;
    const bool read = item->engine() != nullptr;
    notRead_->setVisible(!read);
    reading_->setVisible(read);
    notRead_->refresh();
    // Hidden sections are not updated; the next refresh with a reading brings them up to date.
    if (!read) return;
    for (EngineSection* section : sections_)
        section->refresh();
}

} // namespace vexa::app
