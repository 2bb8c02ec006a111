#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

namespace vexa::app {

class PreviewPlayer;

// Shows a preview player's frames: each composed BGRA frame wrapped as a premultiplied
// QImage without a copy, fitted into the view with black bars, painted in software so
// grab() works offscreen. While the pointer is over it, a floating play/pause control.
class PlayerView : public QWidget {
    Q_OBJECT

  public:
    explicit PlayerView(PreviewPlayer* player, QWidget* parent = nullptr);

    // Handing the same player again changes nothing; another one is shown from its next frame.
    void setPlayer(PreviewPlayer* player);
    PreviewPlayer* player() const { return player_; }

    // Where a picture of this aspect lies in a rectangle: fitted and centred.
    static QRectF fitted(QSizeF picture, QRectF bounds);
    // Where a picture of `picture` pixels is copied, one pixel to a pixel, into
    // a view of `bounds` at `ratio` device pixels a unit, when its fitted box
    // has its size: the top left, rounded to whole device pixels; none when
    // it must be scaled.
    static std::optional<QPointF> unscaledAt(QSize picture, QRectF bounds, qreal ratio);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QRectF controlRect() const;

    QPointer<PreviewPlayer> player_;
    QMetaObject::Connection frameConnection_;
    QMetaObject::Connection playingConnection_;
    bool hovered_ = false;
};

} // namespace vexa::app
