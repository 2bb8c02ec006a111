/*
 * Draws a checkable button by hand: a symbol above its title on a rounded box, tinted while
 * checked. QAbstractButton supplies the clicks and the checked state, and paintEvent reads that
 * state and the palette anew each time. The size hints let a layout squeeze the width but not the
 * height, and painting makes up for it by shrinking and then shortening the title.
 */
#include "app/Timeline/TransitionTile.h"

#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace vexa::app {

namespace {

constexpr int tileSymbolSize = 16, tileGap = 4, tileInset = 4, tileLeastHeight = 46;
constexpr double tileRadius = 7;

} // namespace

TransitionTile::TransitionTile(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setText(title);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(InspectStyle::captionFont(this));
}

QColor TransitionTile::ink() const {
    if (!isEnabled()) return palette().color(QPalette::Disabled, QPalette::WindowText);
    return isChecked() ? palette().color(QPalette::Link) : palette().color(QPalette::WindowText);
}

QSize TransitionTile::sizeHint() const {
    const int title = fontMetrics().horizontalAdvance(text()) + 2 * tileInset;
    // The parts add up to 28 plus the font's height, so the floor of 46 decides for fonts up to 18
    // pixels high.
    const int height =
        std::max(tileLeastHeight, tileInset + tileSymbolSize + tileGap + fontMetrics().height() + tileInset);
    return {std::max(title, 60), height};
}

QSize TransitionTile::minimumSizeHint() const {
    return {10, sizeHint().height()};
}

void TransitionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half of the 1.5 pixel checked outline, so that the stroke is not clipped at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(box, tileRadius, tileRadius);
    QColor fill = isChecked() ? InspectStyle::accentColor(this) : palette().color(QPalette::WindowText);
    fill.setAlphaF(isChecked() ? 0.16f : 0.08f);
    painter.fillPath(shape, fill);
    if (isChecked()) painter.strokePath(shape, QPen(InspectStyle::accentColor(this), 1.5));
    if (hasFocus()) painter.strokePath(shape, QPen(palette().color(QPalette::Highlight), 1));

    // Symbol and title as one block in the middle of the tile.
    QFont font = this->font();
    const double room = width() - 2.0 * tileInset;
    const double wide = QFontMetricsF(font).horizontalAdvance(text());
    // Scales a title that is too wide, but to no less than four fifths: with 60 pixels of room a
    // title of 66 is scaled by about 0.91, while one of 100 stops at 0.8 and is elided below. A
    // font sized in pixels reports a point size of -1 and skips this step.
    if (wide > room && font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * std::max(0.8, room / wide));
    const QFontMetricsF metrics(font);
    const double block = tileSymbolSize + tileGap + metrics.height();
    const double top = (height() - block) / 2;
    const QIcon icon = symbolIcon(symbol_, ink());
    icon.paint(&painter,
               QRect(int((width() - tileSymbolSize) / 2.0), int(top), tileSymbolSize, tileSymbolSize));
    painter.setFont(font);
    painter.setPen(ink());
    painter.drawText(QRectF(tileInset, top + tileSymbolSize + tileGap, room, metrics.height()),
                     Qt::AlignCenter, metrics.elidedText(text(), Qt::ElideRight, room));
}

} // namespace vexa::app
