/*
 * Draws a filled, antialiased ellipse across a widget of fixed square size, and schedules a
 * repaint only when the colour it is given really differs.
 */
#include "app/Compare/RiderDot.h"

#include <QPainter>

namespace vexa::app {

RiderDot::RiderDot(int diameter, QWidget* parent) : QWidget(parent) {
    setFixedSize(diameter, diameter);
}

void RiderDot::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void RiderDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace vexa::app
