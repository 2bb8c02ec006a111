#pragma once

#include "app/Preview/PlayerControls.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;

namespace vexa::app {

class FullScreenPlayer;
class PreviewPlayer;

// Shows a preview player's frames: each composed BGRA frame wrapped as a premultiplied
// QImage without a copy, fitted into the view with black bars, painted in software so
// grab() works offscreen. The player composes them at the view's device pixels (the
// view shown last, or resized last, says which), so they are copied one to one. While the pointer is over it,
// the floating controls (hidden again while playing once the pointer rests); their toggle shows the preview
// full screen.
class PlayerView : public QWidget {
    Q_OBJECT

  public:
    explicit PlayerView(PreviewPlayer* player, QWidget* parent = nullptr);
    ~PlayerView() override;

    // Handing the same player again changes nothing; another one is shown from its next frame.
    void setPlayer(PreviewPlayer* player);
    PreviewPlayer* player() const { return player_; }
    // How the controls move the playhead: the host's seek, so its playhead follows;
    // without one they seek the player.
    void setSeek(PlayerControls::Seek seek);
    // Set in a full-screen window: the toggle leaves through it instead of opening another.
    void setLeaveFullScreen(std::function<void()> leave);

    PlayerControls* controls() const { return controls_; }
    FullScreenPlayer* fullScreenPlayer() const;
    void toggleFullScreen();

    // Where a picture of this aspect lies in a rectangle: fitted and centred.
    static QRectF fitted(QSizeF picture, QRectF bounds);
    // Where a picture of `picture` pixels is copied, one pixel to a pixel, into
    // a view of `bounds` at `ratio` device pixels a unit, when its fitted box
    // has its size: the top left, rounded to whole device pixels; none when
    // it must be scaled.
    static std::optional<QPointF> unscaledAt(QSize picture, QRectF bounds, qreal ratio);
    // The controls' place: centred at the bottom, 12 points in, at most 480 wide.
    static QRect controlsRect(QSize view, int controlsHeight);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void seek(double seconds);
    // Asks the player for frames of this view's device pixels.
    void claimPixels();
    void pointerMoved();
    void refreshControls();

    QPointer<PreviewPlayer> player_;
    QMetaObject::Connection frameConnection_;
    QMetaObject::Connection playingConnection_;
    PlayerControls::Seek seek_;
    std::function<void()> leaveFullScreen_;
    PlayerControls* controls_ = nullptr;
    QTimer* rest_ = nullptr;
    QPointer<FullScreenPlayer> fullScreen_;
    bool hovered_ = false;
    bool resting_ = false;
};

} // namespace vexa::app
