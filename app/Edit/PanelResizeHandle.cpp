/*
 * Turns mouse movement on a thin band into three callbacks: distance while dragging, end of drag,
 * and reset. It changes no height itself; the receiver does.
 */
#include "app/Edit/PanelResizeHandle.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace vexa::app {

PanelResizeHandle::PanelResizeHandle(std::function<void(double)> onChanged, std::function<void()> onEnded,
                                     std::function<void()> onReset, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), onEnded_(std::move(onEnded)),
      onReset_(std::move(onReset)) {
    setFixedHeight(10);
    setCursor(Qt::SizeVerCursor);
    setToolTip(tr("Drag to give the filmstrip and lanes more or less room; double-click to fit"));
}

void PanelResizeHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.12f);
    painter.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), line);
    QColor grip = palette().color(QPalette::PlaceholderText);
    grip.setAlphaF(0.6f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grip);
    painter.drawRoundedRect(QRectF(width() / 2.0 - 19, height() / 2.0 - 2, 38, 4), 2, 2);
}

void PanelResizeHandle::mousePressEvent(QMouseEvent* event) {
    // Global coordinates, because the band itself moves as the panel resizes and local ones would
    // shift with it.
    if (event->button() == Qt::LeftButton) pressY_ = event->globalPosition().y();
}

void PanelResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressY_ || !(event->buttons() & Qt::LeftButton)) return;
    const double dy = event->globalPosition().y() - *pressY_;
    // Only the start needs a full pixel; once dragging, a distance of 0 is reported too, so the
    // panel can return to its starting height.
    if (!dragging_ && std::abs(dy) < 1) return;
    dragging_ = true;
    onChanged_(dy);
}

void PanelResizeHandle::mouseReleaseEvent(QMouseEvent*) {
    pressY_.reset();
    // A plain click never started a drag, so it reports no end.
    if (dragging_) onEnded_();
    dragging_ = false;
}

void PanelResizeHandle::mouseDoubleClickEvent(QMouseEvent*) {
    onReset_();
}

} // namespace vexa::app
