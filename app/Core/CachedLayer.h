#pragma once

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <optional>

namespace vexa::app {

// What a view draws under its moving parts (a chart's grid, labels and curve
// under a playhead or a dragged line), kept as a picture while `Key` (what the
// picture shows) and the size stay the same, so a repaint redraws only the
// moving parts. The key holds everything the picture is drawn from; a view
// clears the layer when its palette or font changes.
//
//     layer_.draw(painter, size(), Key{inputs_.samples, inputs_.units},
//                 [&](QPainter& p) { paintCurve(p); });
template <class Key> class CachedLayer {
  public:
    template <class Paint> void draw(QPainter& painter, QSize size, const Key& key, Paint paint) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize pixels = (QSizeF(size) * ratio).toSize();
        if (pixels.isEmpty()) return;
        if (!key_ || !(*key_ == key) || picture_.size() != pixels || picture_.devicePixelRatio() != ratio) {
            key_.reset();
            picture_ = QPixmap(pixels);
            picture_.setDevicePixelRatio(ratio);
            picture_.fill(Qt::transparent);
            QPainter layer(&picture_);
            layer.setFont(painter.font());
            paint(layer);
            key_ = key;
        }
        painter.drawPixmap(0, 0, picture_);
    }
    void clear() { key_.reset(); }

  private:
    std::optional<Key> key_;
    QPixmap picture_;
};

} // namespace vexa::app
