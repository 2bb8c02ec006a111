#pragma once

#include "Render/BuiltComposition.h"
#include "Widgets/OverlayConfig.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace vexa::app {

using OverlayChange = std::function<void(const OverlayConfig&)>;

// Laid over the preview picture in widget-moving mode: the eight slot zones and a box
// over every placed widget. A box dragged to another zone reports the new layout and
// stays where it was let go until the rebuilt widgets arrive (at most 3 s); its menu
// moves it to a named slot, hides it or resets all positions.
class WidgetLayoutOverlay : public QWidget {
    Q_OBJECT

  public:
    WidgetLayoutOverlay(OverlayChange onChange, QWidget* parent = nullptr);

    // New placed widgets end any drag or wait.
    void setInputs(QSizeF renderSize, image::Rect area, std::vector<PlacedWidget> widgets,
                   OverlayConfig config);

    double scale() const;
    // Drops a kind at a point in output-frame points; true when it reported a change.
    bool drop(WidgetKind kind, image::Point point);
    std::optional<WidgetSlot> target() const { return target_; }
    bool isWaiting() const { return waiting_; }
    std::optional<WidgetKind> dragging() const { return dragging_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    std::optional<size_t> widgetAt(QPointF point) const;
    QRectF box(const PlacedWidget& widget) const;
    image::Point centreAfter(const PlacedWidget& widget, QPointF translation) const;
    void reset();

    OverlayChange onChange_;
    QSizeF renderSize_;
    image::Rect area_;
    std::vector<PlacedWidget> widgets_;
    OverlayConfig config_;

    std::optional<size_t> pressed_;
    QPointF pressPoint_;
    std::optional<WidgetKind> dragging_;
    QPointF offset_;
    std::optional<WidgetSlot> target_;
    bool waiting_ = false;
    std::optional<WidgetKind> hovered_;
};

} // namespace vexa::app
