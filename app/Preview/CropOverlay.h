#pragma once

#include "Render/FramingSet.h"
#include "Render/LaneGeometry.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace vexa::app {

// One framed source in crop mode.
struct CropLane {
    int id = 0;
    QString title;
    QColor color;
    LaneGeometry geometry;
    Framing framing;
};

using FramingChange = std::function<void(int lane, const Framing&)>;

// Laid over the preview picture in crop mode: each lane outlined with a rule-of-thirds
// grid; a drag moves the lane under its start, Ctrl and the wheel (or a pinch) zoom it.
// Reports every change and keeps no framing of its own.
class CropOverlay : public QWidget {
    Q_OBJECT

  public:
    CropOverlay(FramingChange onChange, QWidget* parent = nullptr);

    void setLanes(QSizeF renderSize, std::vector<CropLane> lanes);
    // The lane under a point in view coordinates for the scale k; with one lane, always that lane.
    std::optional<int> laneAt(QPointF point, double k) const;
    double scale() const;

    // A pinch from its start framing: zoom × magnification, held to 1…4, offsets kept.
    static Framing pinched(const Framing& start, double magnification);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

  private:
    const CropLane* lane(int id) const;

    FramingChange onChange_;
    QSizeF renderSize_;
    std::vector<CropLane> lanes_;
    std::optional<int> dragLane_;
    std::optional<Framing> dragStart_;
    QPointF pressPoint_;
    std::optional<int> pinchLane_;
    std::optional<Framing> pinchStart_;
    double pinchScale_ = 1;
};

} // namespace vexa::app
