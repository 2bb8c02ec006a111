/*
 * Paints one export preset as a fixed-size card from the preset, the selected flag and the hover
 * and focus state of the button. paintEvent works from back to front: background, frame outline,
 * name, resolution and focus ring. A click does not alter the selected flag here; whoever holds
 * the cards sets it through setSelected, which repaints only on a change.
 */
#include "app/Inspect/PresetCard.h"

#include "app/Inspect/ExportText.h"
#include "app/Style/InspectStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vexa::app {

PresetCard::PresetCard(ExportPreset preset, QWidget* parent)
    : QAbstractButton(parent), preset_(std::move(preset)) {
    setFixedSize(104, 92);
    setCursor(Qt::PointingHandCursor);
    // The card takes focus from the Tab key but not from a click, so clicking does not bring up
    // the dotted focus ring.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QString::fromStdString(preset_.title()));
    setToolTip(QString::fromStdString(preset_.title()));
}

void PresetCard::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void PresetCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = InspectStyle::accentColor(this);
    const QColor secondary = InspectStyle::secondaryColor(this);

    // The inset leaves room for the 1.5 wide border, half of which falls outside the path and
    // would otherwise be clipped.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = selected_ ? accent : secondary;
    fill.setAlphaF(selected_ ? 0.18f : (underMouse() ? 0.14f : 0.08f));
    painter.setPen(selected_ ? QPen(accent, 1.5) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(card, 10, 10);

    // The frame's shape, its longer side 34 points, centred in a box 36 high.
    const double longer = static_cast<double>(std::max<int64_t>({preset_.width, preset_.height, 1}));
    // The 1 in the maximum above keeps this division defined for an empty size. For 1920 by 1080
    // the outline is 34 by about 19.1; for 1080 by 1920 it is the same shape upright.
    const double s = 34.0 / longer;
    const QSizeF shape(static_cast<double>(preset_.width) * s, static_cast<double>(preset_.height) * s);
    const QRectF box(0, 8, width(), 36);
    QRectF outline(QPointF(0, 0), shape);
    outline.moveCenter(box.center());
    painter.setPen(QPen(selected_ ? accent : secondary, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, 3, 3);

    QFont nameFont = InspectStyle::captionFont(this);
    nameFont.setWeight(QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(2, 50, width() - 4, 18), Qt::AlignCenter, QString::fromStdString(preset_.name));

    QFont smallFont = InspectStyle::captionFont(this);
    // The second line is a tenth smaller than the caption but never below 7 points.
    smallFont.setPointSizeF(std::max(7.0, smallFont.pointSizeF() * 0.9));
    painter.setFont(smallFont);
    painter.setPen(secondary);
    painter.drawText(QRectF(2, 68, width() - 4, 16), Qt::AlignCenter, ExportText::resolutionText(preset_));

    if (hasFocus()) {
        painter.setPen(QPen(accent, 1, Qt::DotLine));
        // The brush is still NoBrush from the outline, so the ring does not cover what is already
        // painted.
        painter.drawRoundedRect(card.adjusted(2, 2, -2, -2), 8, 8);
    }
}

} // namespace vexa::app
