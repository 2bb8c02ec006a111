/*
 * Draws the divider of a before/after comparison and turns mouse positions into a fraction of the
 * width. The widget keeps no position of its own: a press or drag stores one through setSplit_,
 * and paintEvent reads it back through split_, so the owner's value decides what is shown. Either
 * callback may be empty.
 */
#include "app/Inspect/BeforeAfterOverlay.h"

#include "app/Style/InspectStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vexa::app {
namespace {

// A tag beside the handle at `x`, on its left or right, kept inside `width`.
void drawTag(QPainter& painter, const QString& text, double x, double middle, double width, bool right) {
    // The clearance is the handle's radius of 13 and a gap of 6. In a view 400 wide, a right tag
    // 50 wide starts at 219 for x = 200; at x = 380 it stops at 342 and lies over the handle
    // instead of leaving the picture.
    constexpr double handleClearance = 13 + 6, edge = 8;
    const QFontMetricsF metrics(painter.font());
    const QSizeF size(metrics.horizontalAdvance(text) + 14, metrics.height() + 4);
    QRectF box(QPointF(0, middle - size.height() / 2), size);
    if (right) {
        box.moveLeft(std::min(x + handleClearance, width - edge - size.width()));
    } else {
        box.moveRight(std::max(x - handleClearance, edge + size.width()));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawRoundedRect(box, 5, 5);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

BeforeAfterOverlay::BeforeAfterOverlay(std::function<double()> split, std::function<void(double)> setSplit,
                                       QWidget* parent)
    : QWidget(parent), split_(std::move(split)), setSplit_(std::move(setSplit)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::SplitHCursor);
    setToolTip(QStringLiteral("Drag to compare the original (left) with the adjusted picture"));
}

double BeforeAfterOverlay::splitAt(double x, double width) {
    // The floor of 1 avoids dividing by a zero width. A drag goes on outside the widget, so x can
    // be negative or beyond the width, and the clamp holds those at the edges. 150 in a width of
    // 600 gives 0.25.
    const double fraction = x / std::max(width, 1.0);
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.5;
}

void BeforeAfterOverlay::moveTo(double x) {
    if (setSplit_) setSplit_(splitAt(x, width()));
    update();
}

void BeforeAfterOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    moveTo(event->position().x());
    event->accept();
}

void BeforeAfterOverlay::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button() of its own, so the held buttons are tested.
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    moveTo(event->position().x());
    event->accept();
}

void BeforeAfterOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double split = split_ ? std::clamp(split_(), 0.0, 1.0) : 0.5;
    // std::clamp lets NaN through, so it is caught here and the divider goes to the middle.
    const double x = width() * (std::isfinite(split) ? split : 0.5);
    const double middle = height() * 0.5;

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 102));
    painter.drawRect(QRectF(x - 2, 0, 4, height()));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(x - 1, 0, 2, height()));

    painter.drawEllipse(QPointF(x, middle), 13, 13);
    QPen arrow(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(arrow);
    painter.drawLine(QPointF(x - 6, middle), QPointF(x + 6, middle));
    for (int side : {-1, 1}) {
        const QPointF tip(x + side * 6, middle);
        painter.drawLine(tip, tip + QPointF(-side * 3.5, -3.5));
        painter.drawLine(tip, tip + QPointF(-side * 3.5, 3.5));
    }

    QFont tagFont = InspectStyle::captionFont(this);
    tagFont.setWeight(QFont::Medium);
    painter.setFont(tagFont);
    // Beside the handle, in the middle of the picture where no overlay widget sits:
    // in the corners they would cover the widgets placed there.
    drawTag(painter, QStringLiteral("Before"), x, middle, width(), false);
    drawTag(painter, QStringLiteral("After"), x, middle, width(), true);
}

} // namespace vexa::app
