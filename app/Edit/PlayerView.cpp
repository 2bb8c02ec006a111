/*
 * Paints the current frame of a preview player, or black when there is none, with a play/pause
 * control while the pointer is inside. The player's signals only schedule a repaint; paintEvent()
 * then fetches the frame itself and picks between an exact pixel copy and a smooth scaled draw.
 * Painting and clicking share controlRect(), so the control reacts exactly where it is drawn.
 */
#include "app/Edit/PlayerView.h"

#include "app/Edit/PreviewPlayer.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vexa::app {

PlayerView::PlayerView(PreviewPlayer* player, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(64, 36);
    setPlayer(player);
}

void PlayerView::setPlayer(PreviewPlayer* player) {
    if (player_ == player) return;
    // Both connections to the former player go first; otherwise its frames would keep repainting a
    // view that shows another player.
    disconnect(frameConnection_);
    disconnect(playingConnection_);
    player_ = player;
    if (player_) {
        frameConnection_ =
            connect(player_, &PreviewPlayer::frameChanged, this, qOverload<>(&QWidget::update));
        playingConnection_ =
            connect(player_, &PreviewPlayer::playingChanged, this, qOverload<>(&QWidget::update));
    }
    update();
}

QRectF PlayerView::fitted(QSizeF picture, QRectF bounds) {
    // An empty picture or rectangle gives an empty box, which unscaledAt() takes as "no copy
    // possible".
    if (picture.width() <= 0 || picture.height() <= 0 || bounds.isEmpty()) return {};
    const QSizeF size = picture.scaled(bounds.size(), Qt::KeepAspectRatio);
    return {bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
            size.height()};
}

std::optional<QPointF> PlayerView::unscaledAt(QSize picture, QRectF bounds, qreal ratio) {
    // Written as a negation so that a NaN ratio is turned away along with zero and negative ones.
    if (!(ratio > 0)) return std::nullopt;
    const QRectF box = fitted(QSizeF(picture) / ratio, bounds);
    // Less than one device pixel of difference counts as the same size, which absorbs the rounding
    // of fractional ratios.
    if (box.isEmpty() || std::abs(box.width() * ratio - picture.width()) >= 1 ||
        std::abs(box.height() * ratio - picture.height()) >= 1)
        return std::nullopt;
    // At ratio 1, a 640 by 360 picture in a 640 by 361 view has its box at y = 0.5, which rounds
    // to 1; left at the half, the copy would be resampled and blurred.
    return QPointF(std::round(box.x() * ratio) / ratio, std::round(box.y() * ratio) / ratio);
}

QRectF PlayerView::controlRect() const {
    const QSizeF size(44, 32);
    // Centred, 12 above the bottom edge: a 640 by 360 view puts its top left at (298, 316).
    return {width() / 2.0 - size.width() / 2, height() - size.height() - 12, size.width(), size.height()};
}

void PlayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const auto frame = player_ ? player_->frame() : nullptr;
    if (frame && !frame->isEmpty()) {
        // The frame stays alive through `frame` while the image borrows its pixels.
        QImage picture(frame->data(), frame->width(), frame->height(),
                       static_cast<qsizetype>(frame->stride()), QImage::Format_ARGB32_Premultiplied);
        const qreal ratio = devicePixelRatioF();
        if (const auto at = unscaledAt(picture.size(), rect(), ratio)) {
            // A frame of the view's size is copied as it is: scaling it again
            // on the main thread would only blur it.
            picture.setDevicePixelRatio(ratio);
            painter.drawImage(*at, picture);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(fitted(picture.size(), rect()), picture);
        }
    }
    if (hovered_ && player_ && player_->hasItem()) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF control = controlRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawRoundedRect(control, 8, 8);
        painter.setBrush(QColor(255, 255, 255, 230));
        const QPointF c = control.center();
        if (player_->isPlaying()) {
            painter.drawRect(QRectF(c.x() - 7, c.y() - 8, 5, 16));
            painter.drawRect(QRectF(c.x() + 2, c.y() - 8, 5, 16));
        } else {
            QPainterPath triangle;
            triangle.moveTo(c.x() - 5, c.y() - 9);
            triangle.lineTo(c.x() + 9, c.y());
            triangle.lineTo(c.x() - 5, c.y() + 9);
            triangle.closeSubpath();
            painter.drawPath(triangle);
        }
    }
}

void PlayerView::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void PlayerView::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void PlayerView::mousePressEvent(QMouseEvent* event) {
    if (player_ && hovered_ && controlRect().contains(event->position())) {
        if (player_->isPlaying()) {
            player_->pause();
        } else {
            player_->play();
        }
        event->accept();
        return;
    }
    // Presses outside the control get the default handling, so they can still reach a parent
    // widget.
    QWidget::mousePressEvent(event);
}

} // namespace vexa::app
