#pragma once

#include "Core/ClosedRange.h"
#include "Lanes/DataLane.h"
#include "Lanes/SharedLanes.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vexa::app {

// The ride's data lanes under the filmstrip: one thin lane per kind over the strip's
// window, the clip's outside darkened, the playhead, each lane's title, its value at
// the playhead and its summary, or a message when the lane has no data. Pressing or
// dragging reports the time under the pointer. Holds no state beyond its inputs.
class DataLanesView : public QWidget {
    Q_OBJECT

  public:
    struct Inputs {
        std::vector<DataLaneKind> kinds = {};
        SharedLanes lanes = {};
        bool loading = false;
        ClosedRange window{0, 1};
        ClosedRange clip{0, 1};
        std::optional<double> playhead = {};
        QColor accent{255, 149, 0};
        std::optional<double> height = {}; // none: the natural height
    };

    explicit DataLanesView(QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    void setPlayhead(std::optional<double> playhead, ClosedRange window);
    void setOnScrub(std::function<void(double)> onScrub) { onScrub_ = std::move(onScrub); }

    // Top and height of each lane, in kind order.
    std::vector<QRectF> laneRects() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void scrub(double x);
    void paintRow(QPainter& painter, DataLaneKind kind, const QRectF& row);

    Inputs inputs_;
    std::function<void(double)> onScrub_;
};

} // namespace vexa::app
