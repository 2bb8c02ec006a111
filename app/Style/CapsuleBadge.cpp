/*
 * Draws a small rounded badge, an icon and a short text, in an ink chosen to read on the row
 * behind it. The constructor and palette changes both go through `set`, which stores the content,
 * renders the icon in the current ink and asks for a new layout and paint. Painting works the ink
 * out afresh for the text but reuses the stored icon, so a new ground has to pass through `set`
 * again.
 */
#include "app/Style/CapsuleBadge.h"

#include "app/Style/ReadableInk.h"
#include "app/Style/SelectedRowInk.h"
#include "app/Style/StatusColors.h"
#include "app/Style/SymbolIcon.h"

#include <QMouseEvent>
#include <QPainter>

namespace vexa::app {

namespace {
constexpr int iconSide = 9;
constexpr int gap = 3;
constexpr int inset = 5;
} // namespace

CapsuleBadge::CapsuleBadge(const QString& text, const QString& symbol, QColor tint, QWidget* parent)
    : QWidget(parent) {
    QFont font = this->font();
    font.setPixelSize(9);
    font.setWeight(QFont::Medium);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    set(text, symbol, tint);
}

void CapsuleBadge::set(const QString& text, const QString& symbol, QColor tint) {
    text_ = text;
    symbol_ = symbol;
    tint_ = tint;
    // `ink` reads `tint_`, so the tint has to be stored before the icon is rendered.
    icon_ = symbolIcon(symbol, ink()).pixmap(iconSide, iconSide);
    updateGeometry();
    update();
}

void CapsuleBadge::setClickable(bool clickable) {
    clickable_ = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QColor CapsuleBadge::ink() const {
    const QColor wanted = tint_.isValid() ? tint_ : palette().color(QPalette::PlaceholderText);
    return ReadableInk::on(wanted, ReadableInk::over(fill(), SelectedRowInk::groundOf(*this)));
}

QColor CapsuleBadge::fill() const {
    return StatusColors::faint(palette(), 0.07);
}

void CapsuleBadge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // On a selected row the ground changes, and the ink with it.
    if (event->type() == QEvent::PaletteChange) set(text_, symbol_, tint_);
}

QSize CapsuleBadge::sizeHint() const {
    // A text 20 px wide asks for 5 + 9 + 3 + 20 + 5 = 42 px; `paintEvent` places icon and text by
    // the same constants.
    return {inset + iconSide + gap + fontMetrics().horizontalAdvance(text_) + inset,
            fontMetrics().height() + 2};
}

void CapsuleBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.drawPixmap(inset, (height() - iconSide) / 2, icon_);
    painter.setPen(ink());
    painter.drawText(rect().adjusted(inset + iconSide + gap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     text_);
}

void CapsuleBadge::mousePressEvent(QMouseEvent* event) {
    // Taken here, so the row under the badge neither selects its ride nor starts a drag.
    if (clickable_ && event->button() == Qt::LeftButton) return event->accept();
    QWidget::mousePressEvent(event);
}

void CapsuleBadge::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, wherever the pointer is by then: let
    // go outside the badge, it is no click.
    if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace vexa::app
