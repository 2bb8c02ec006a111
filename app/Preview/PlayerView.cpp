/*
 * Paints the player's current frame centred on black and floats the controls over it while the
 * pointer is inside. Player signals trigger repaints and refreshControls, which combines the
 * hover, resting and playing states into the controls' visibility. Pointer moves restart a
 * one-shot timer that sets the resting state. The view reports its size in device pixels to the
 * player whenever that may have changed, so that a frame of matching size can be drawn without
 * scaling. Seeks go to the host's callback if there is one, otherwise straight to the player.
 */
#include "app/Preview/PlayerView.h"

#include "app/Preview/FullScreenPlayer.h"
#include "app/Preview/PreviewPlayer.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace vexa::app {

namespace {
// While playing, the controls go once the pointer has rested this long.
constexpr int restMs = 3000;
} // namespace

PlayerView::PlayerView(PreviewPlayer* player, QWidget* parent) : QWidget(parent) {
    // Holds because paintEvent fills the whole widget with black first, so Qt needn't erase it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is pressed, and a moving pointer
    // would count as resting.
    setMouseTracking(true);
    setMinimumSize(64, 36);
    controls_ = new PlayerControls([this](double seconds) { seek(seconds); }, this);
    controls_->hide();
    connect(controls_, &PlayerControls::fullScreenToggled, this, &PlayerView::toggleFullScreen);
    rest_ = new QTimer(this);
    rest_->setSingleShot(true);
    rest_->setInterval(restMs);
    connect(rest_, &QTimer::timeout, this, [this] {
        // A pointer over the controls doesn't count as resting, so they don't vanish from under
        // it.
        resting_ = !controls_->underMouse();
        refreshControls();
    });
    setPlayer(player);
}

PlayerView::~PlayerView() {
    // Deleting the full-screen player emits destroyed, which would otherwise call claimPixels on
    // this view while it is being torn down.
    if (fullScreen_) disconnect(fullScreen_, nullptr, this, nullptr);
    delete fullScreen_;
}

void PlayerView::setPlayer(PreviewPlayer* player) {
    if (player_ == player) return;
    // Only this view's own two connections are dropped here; the controls replace theirs in their
    // own setPlayer.
    disconnect(frameConnection_);
    disconnect(playingConnection_);
    player_ = player;
    if (player_) {
        frameConnection_ =
            connect(player_, &PreviewPlayer::frameChanged, this, qOverload<>(&QWidget::update));
        playingConnection_ =
            connect(player_, &PreviewPlayer::playingChanged, this, &PlayerView::refreshControls);
    }
    controls_->setPlayer(player_);
    claimPixels();
    update();
}

void PlayerView::claimPixels() {
    // Sizes are turned into device pixels: 640 by 360 at a ratio of 2 asks for 1280 by 720. A
    // hidden view makes no claim on the player.
    if (player_ && isVisible()) player_->setViewPixels((QSizeF(size()) * devicePixelRatioF()).toSize());
}

void PlayerView::setSeek(PlayerControls::Seek seek) {
    seek_ = std::move(seek);
}

void PlayerView::setLeaveFullScreen(std::function<void()> leave) {
    leaveFullScreen_ = std::move(leave);
    // A leave callback marks this view as the one in full screen, so its button offers the way out
    // and toggleFullScreen calls the callback.
    controls_->setFullScreen(leaveFullScreen_ != nullptr);
}

void PlayerView::seek(double seconds) {
    if (seek_) {
        seek_(seconds);
    } else if (player_) {
        player_->seek(seconds);
    }
}

FullScreenPlayer* PlayerView::fullScreenPlayer() const {
    return fullScreen_;
}

void PlayerView::toggleFullScreen() {
    if (leaveFullScreen_) {
        leaveFullScreen_();
        return;
    }
    if (!fullScreen_) {
        // The full-screen player seeks through this view, so both follow the same host callback.
        fullScreen_ = new FullScreenPlayer(player_, [this](double seconds) { seek(seconds); });
        // Back from full screen, frames come at this view's size again.
        connect(fullScreen_, &QObject::destroyed, this, &PlayerView::claimPixels);
        fullScreen_->showFullScreen();
    }
    fullScreen_->raise();
    fullScreen_->activateWindow();
}

QRect PlayerView::controlsRect(QSize view, int controlsHeight) {
    // Keeps 12 points free on either side, up to a width of 480. A view of 400 gives 376 at x 12,
    // and one of 1000 gives 480 at x 260.
    const int width = std::min(view.width() - 24, 480);
    return {(view.width() - width) / 2, view.height() - controlsHeight - 12, width, controlsHeight};
}

void PlayerView::refreshControls() {
    // A player without an item still shows its controls; only resting while playing hides them.
    const bool playing = player_ && player_->isPlaying();
    controls_->setVisible(hovered_ && !(playing && resting_));
}

void PlayerView::pointerMoved() {
    resting_ = false;
    rest_->start();
    refreshControls();
}

void PlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    controls_->setGeometry(controlsRect(size(), controls_->sizeHint().height()));
    claimPixels();
}

void PlayerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    claimPixels();
}

// Centres the picture in the bounds at its own aspect ratio: 1920 by 1080 in 800 by 600 becomes
// 800 by 450 at y 75. An empty picture or empty bounds give an empty rectangle.
QRectF PlayerView::fitted(QSizeF picture, QRectF bounds) {
    if (picture.width() <= 0 || picture.height() <= 0 || bounds.isEmpty()) return {};
    const QSizeF size = picture.scaled(bounds.size(), Qt::KeepAspectRatio);
    return {bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
            size.height()};
}

// Gives the place for drawing the picture pixel for pixel, or none when it has to be scaled.
std::optional<QPointF> PlayerView::unscaledAt(QSize picture, QRectF bounds, qreal ratio) {
    if (!(ratio > 0)) return std::nullopt;
    const QRectF box = fitted(QSizeF(picture) / ratio, bounds);
    // A difference of less than one device pixel is accepted, since view sizes are rounded to
    // whole pixels when claimed.
    if (box.isEmpty() || std::abs(box.width() * ratio - picture.width()) >= 1 ||
        std::abs(box.height() * ratio - picture.height()) >= 1)
        return std::nullopt;
    // Snaps to a whole device pixel, or the copy would be resampled after all. At a ratio of 2,
    // 10.3 becomes 21 / 2 = 10.5.
    return QPointF(std::round(box.x() * ratio) / ratio, std::round(box.y() * ratio) / ratio);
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
}

void PlayerView::enterEvent(QEnterEvent*) {
    hovered_ = true;
    pointerMoved();
}

void PlayerView::leaveEvent(QEvent*) {
    hovered_ = false;
    // A pending timeout has nothing left to hide once the pointer is gone; the next enter starts
    // the wait afresh.
    rest_->stop();
    refreshControls();
}

void PlayerView::mouseMoveEvent(QMouseEvent* event) {
    hovered_ = true; // a move here says so even when no enter came first
    pointerMoved();
    QWidget::mouseMoveEvent(event);
}

} // namespace vexa::app
