/*
 * Builds the panel where the RPM is pinned and stretches are marked, and lists these fixes. The
 * editor and the menu entries lead to addPin and addSpan, which pass the edit to the working copy
 * and show its refusal, if there is one. The section owns no fixes: refresh reads them from the
 * copy's tuning and sets up the rows again only when they differ from those last shown.
 */
#include "app/Engine/FixesSection.h"

#include "Engine/EngineAnalysis.h"
#include "app/Core/RideItem.h"
#include "app/Engine/EnginePanelTexts.h"
#include "app/Engine/EngineTuningEdits.h"
#include "app/Engine/EngineWorkingCopy.h"
#include "app/Engine/PinEditor.h"
#include "app/Files/ElidedLabel.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"
#include "app/Style/WrappedItemsArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

// Rows shown before the list scrolls.
constexpr int shownFixes = 10;
constexpr int fixSpacing = 2;

} // namespace

FixesSection::FixesSection(AppModel& model, EngineWorkingCopy& copy, std::function<double()> playhead,
                           QWidget* parent)
    : EngineSection(model, copy, parent), playhead_(std::move(playhead)) {
    auto* column = EngineLook::stack(this, 8);
    column->addWidget(InspectStyle::heading(tr("Fixes"), this));
    auto* row = new QHBoxLayout;
    pin_ = new QPushButton(tr("RPM Here Is…"), this);
    pin_->setObjectName(QStringLiteral("rpmHere"));
    connect(pin_, &QPushButton::clicked, this, &FixesSection::openPinEditor);
    inOut_ = new QToolButton(this);
    inOut_->setObjectName(QStringLiteral("inOut"));
    inOut_->setText(tr("In–Out"));
    inOut_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(inOut_);
    // Filled as it opens, so a choice never rebuilds the menu it came from.
    connect(menu, &QMenu::aboutToShow, this, &FixesSection::fillInOutMenu);
    inOut_->setMenu(menu);
    row->addWidget(pin_);
    row->addWidget(inOut_);
    row->addStretch(1);
    column->addLayout(row);
    help_ = EngineLook::secondaryText(this, 0.85, true);
    help_->setText(tr("Pin the RPM at the playhead where it's wrong (it follows through), or mark a "
                      "stretch between In and Out as no engine or a known gear."));
    column->addWidget(help_);
    limit_ = EngineLook::limitText(this);
    column->addWidget(limit_);
    rows_ = new WrappedItemsArea(fixSpacing, this);
    rows_->viewport()->setAutoFillBackground(false);
    rows_->widget()->setAutoFillBackground(false);
    column->addWidget(rows_);

    // The In–Out button depends on the marks, which can move without any change to the working
    // copy.
    if (RideItem* item = copy.item()) {
        connect(item, &RideItem::clipStartChanged, this, &FixesSection::refresh);
        connect(item, &RideItem::clipEndChanged, this, &FixesSection::refresh);
    }
}

void FixesSection::openPinEditor() {
    const RideItem* item = copy().item();
    // Until the evidence is at hand a pin could not start a re-tune, so the editor does not open.
    if (!item || !copy().isReady()) return;
    const double playhead = playhead_();
    const auto& reading = item->engine();
    // Where the reading has no RPM at the playhead, pinDefault turns to the bike: a maximum of
    // 12000 starts the editor at 6000.
    const double rpm =
        EngineTuningEdits::pinDefault(reading ? reading->rpmAt(playhead) : std::nullopt, copy().profile());
    // One editor at a time. The member is a guarded pointer, so an editor that was already
    // destroyed reads as null here.
    if (pinEditor_) pinEditor_->close();
    pinEditor_ = new PinEditor(
        playhead, rpm, [this](double rpm) { addPin(rpm); }, this);
    pinEditor_->popUp(pin_);
}

// The playhead is asked for again, since it may have moved while the editor was open. An accepted
// pin gives an empty text, which takes away the note of an earlier refusal.
void FixesSection::addPin(double rpm) {
    EngineLook::showLimit(*limit_, copy().addPin(playhead_(), rpm));
}

// No gear stands for a stretch without engine; the copy reads the In and Out marks from the ride
// at this moment.
void FixesSection::addSpan(std::optional<int64_t> gear) {
    EngineLook::showLimit(*limit_, copy().addSpan(gear));
}

void FixesSection::fillInOutMenu() {
    QMenu* menu = inOut_->menu();
    // The same menu is kept between openings, so without this its entries would pile up.
    menu->clear();
    const RideItem* item = copy().item();
    if (!item || !item->engine()) return;
    const EngineAnalysis& reading = *item->engine();
    menu->addAction(tr("No Engine In–Out"), this, [this] { addSpan(std::nullopt); });
    if (reading.hadSpeed() && !reading.lines.empty()) {
        menu->addSection(tr("Gear In–Out"));
        // Each action holds a copy of its gear number, so a choice does not look into the reading
        // again, which may have been replaced by then.
        for (size_t i = 0; i < reading.lines.size(); ++i)
            menu->addAction(EnginePanelTexts::gearName(reading, i), this,
                            [this, gear = reading.gearNumber(int64_t(i))] { addSpan(gear); });
    }
}

void FixesSection::refresh() {
    const RideItem* item = copy().item();
    if (!item || !item->engine()) return;
    const EngineAnalysis& reading = *item->engine();
    const EngineTuning& tuning = copy().tuning();
    // Done before the early return below, because readiness and the marks can change while the
    // fixes stay the same.
    setEnabled(copy().isReady());
    const bool inOut =
        EngineTuningEdits::hasInOut(item->clipStart(), item->clipEnd(), item->ride()->duration());
    inOut_->setEnabled(inOut);
    inOut_->setToolTip(inOut ? tr("For the stretch between the In and Out marks")
                             : tr("Set In and Out around the stretch first"));

    help_->setVisible(tuning.pins.empty() && tuning.spans.empty());
    // The rows are made again only for other fixes: every tick of a reading's progress refreshes the tab.
    ShownFixes shown{tuning.pins, tuning.spans, reading.gearsNamed()};
    // gearsNamed takes part in the comparison because the row texts are made with it: the same
    // fixes can read differently once the gears have names.
    if (shown == shown_) return;
    shown_ = std::move(shown);
    std::vector<EnginePanelTexts::FixRow> fixes = EnginePanelTexts::fixRows(tuning, reading.gearsNamed());
    // Measured once on a throwaway row, with zero standing for not yet measured. An empty list
    // offers nothing to measure, so this waits for the first fix.
    if (!fixes.empty() && rowHeight_ == 0) {
        QWidget* sample = makeRow(fixes.front(), this);
        rowHeight_ = sample->sizeHint().height();
        delete sample;
    }
    // Each row takes the whole line.
    std::vector<int> widths(fixes.size(), QWIDGETSIZE_MAX);
    // The callback owns the list of fixes, so rows made later while scrolling still find their
    // data. The widths had to be sized before this move, while the list still had its count.
    rows_->setItems(std::move(widths), rowHeight_,
                    [this, fixes = std::move(fixes)](size_t index, QWidget* parent) {
                        return makeRow(fixes[index], parent);
                    });
    rows_->setFixedHeight(rows_->heightOfLines(1, shownFixes));
    rows_->setVisible(rows_->count() > 0);
}

QWidget* FixesSection::makeRow(const EnginePanelTexts::FixRow& fix, QWidget* parent) {
    const QColor secondary = InspectStyle::secondaryColor(this);
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    icon->setFixedWidth(16);
    icon->setPixmap(symbolIcon(fix.symbol, secondary).pixmap(12, 12));
    // One line, shortened to the inspector's width with the whole text in its tooltip.
    auto* text = new ElidedLabel(row, Qt::ElideRight);
    text->setFont(InspectStyle::captionFont(text));
    text->setFullText(fix.text);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("removeFix"));
    remove->setAutoRaise(true);
    remove->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), secondary));
    remove->setToolTip(tr("Remove this fix"));
    remove->setAccessibleName(tr("Remove this fix"));
    // The id is copied into the handler, so the button stays tied to its own fix whatever row it
    // stands in.
    connect(remove, &QToolButton::clicked, this, [this, id = fix.id] { copy().remove(id); });
    layout->addWidget(icon);
    // Takes all the spare width, which keeps the remove button at the end of the row.
    layout->addWidget(text, 1);
    layout->addWidget(remove);
    return row;
}

} // namespace vexa::app
