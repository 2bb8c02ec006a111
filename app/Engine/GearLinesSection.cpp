/*
 * Shows the gear chart and, below it, a row per gear line with a checkbox that hides or shows the
 * line. refresh builds the rows from the ride's reading and the working copy's tuning, and shows
 * either a note or the chart, rows and footer. A checkbox sends its edit to the working copy, and
 * a refused edit is put right in the box itself.
 */
#include "app/Engine/GearLinesSection.h"

#include "Engine/EngineAnalysis.h"
#include "app/Core/AppModel.h"
#include "app/Core/RideItem.h"
#include "app/Engine/EnginePanelTexts.h"
#include "app/Engine/EngineTuningEdits.h"
#include "app/Engine/EngineWorkingCopy.h"
#include "app/Engine/GearChart.h"
#include "app/Style/InspectStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vexa::app {
namespace {

QPixmap gearDot(const QColor& color) {
    QPixmap circle(8, 8);
    // A new pixmap starts with undefined content, so the corners around the circle have to be
    // cleared first.
    circle.fill(Qt::transparent);
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    return circle;
}

} // namespace

GearLinesSection::GearLinesSection(AppModel& model, EngineWorkingCopy& copy, QWidget* parent)
    : EngineSection(model, copy, parent) {
    auto* column = EngineLook::stack(this, 6);
    column->addWidget(InspectStyle::heading(tr("Gears"), this));
    note_ = EngineLook::secondaryText(this, 0.85, true);
    column->addWidget(note_);
    chart_ = new GearChart(this);
    chart_->setObjectName(QStringLiteral("gearChart"));
    column->addWidget(chart_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    column->addLayout(rows_);
    limit_ = EngineLook::limitText(this);
    column->addWidget(limit_);
    footer_ = EngineLook::secondaryText(this, 0.75, true);
    column->addWidget(footer_);
    // The display units belong to the overlay and not to the working copy, so a switch of units
    // arrives through this signal.
    connect(&model, &AppModel::overlayChanged, this, &GearLinesSection::refresh);
}

void GearLinesSection::refresh() {
    const RideItem* item = copy().item();
    if (!item || !item->engine()) return;
    const EngineAnalysis& reading = *item->engine();
    const EngineTuning& tuning = copy().tuning();
    const UnitSystem units = model().overlay().units;
    // Rows and chart need both speed and lines; the note tells which of the two is missing.
    const bool hasLines = reading.hadSpeed() && !reading.lines.empty();
    note_->setVisible(!hasLines);
    note_->setText(reading.hadSpeed() ? tr("No gears found: too few clear readings while moving.")
                                      : tr("No GPS in this clip, so no gears: RPM only."));
    chart_->setVisible(hasLines);
    footer_->setVisible(hasLines);
    // Cleared before the return below, so a reading without lines does not leave the rows of an
    // earlier one standing.
    EngineLook::clearRows(rows_);
    if (!hasLines) return;
    // The hidden lines come from the working copy, so the chart can follow an edit without waiting
    // for the re-tune.
    chart_->show(reading, tuning.hiddenLines, units);
    footer_->setText(reading.gearsNamed()
                         ? tr("Each gear is a line: RPM rises with speed at a fixed ratio. % = how far it "
                              "sits from the gearing.")
                         : tr("Gears are numbered in order; add the bike's gearing (Settings ▸ Bikes) to "
                              "name them."));
    for (size_t i = 0; i < reading.lines.size(); ++i) {
        const GearLine& line = reading.lines[i];
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* shown = new QCheckBox(row);
        shown->setObjectName(QStringLiteral("gearLine%1").arg(i));
        shown->setAccessibleName(EnginePanelTexts::gearName(reading, i));
        // Set before the signal is connected, so building a row does not count as an edit.
        shown->setChecked(!EngineTuningEdits::isHidden(tuning.hiddenLines, line.rpmPerMps));
        shown->setEnabled(copy().isReady());
        // The handler holds the line's own value instead of its index, so it does not depend on
        // the reading still being there. The box says shown while setHidden takes hidden, hence
        // the inversion.
        connect(shown, &QCheckBox::toggled, this, [this, shown, rpmPerMps = line.rpmPerMps](bool on) {
            const QString refused = copy().setHidden(rpmPerMps, !on);
            EngineLook::showLimit(*limit_, refused);
            if (refused.isEmpty()) return;
            // Without the blocker, checking the box again would run this handler a second time,
            // and its accepted result would wipe out the refusal just shown.
            const QSignalBlocker quiet(shown);
            shown->setChecked(true); // the line stays shown
        });
        auto* dot = new QLabel(row);
        // The same colour function as the chart's, with the same fallback to gear 1, so the dot
        // matches its line.
        dot->setPixmap(gearDot(GearChart::color(reading.gearNumber(int64_t(i)).value_or(1))));
        auto* name = new QLabel(EnginePanelTexts::gearName(reading, i), row);
        name->setFont(InspectStyle::captionFont(name));
        // The rate gives way first: it wraps under itself rather than push the offset out.
        auto* rate = EngineLook::secondaryText(row, 0.85, true);
        rate->setText(EnginePanelTexts::gearRate(line, units));
        auto* offset = EngineLook::secondaryText(row, 0.85);
        offset->setObjectName(QStringLiteral("gearOffset%1").arg(i));
        offset->setText(EnginePanelTexts::gearOffset(line));
        layout->addWidget(shown);
        layout->addWidget(dot);
        layout->addWidget(name);
        layout->addWidget(rate, 1);
        layout->addWidget(offset);
        rows_->addWidget(row);
        // Rows are often made while the section is already on screen, and a child widget created
        // then starts out hidden until it is shown.
        row->show();
    }
}

} // namespace vexa::app
