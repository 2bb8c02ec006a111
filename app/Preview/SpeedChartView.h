#pragma once

#include "Core/ClosedRange.h"
#include "Telemetry/UnitSystem.h"
#include "app/Core/CachedLayer.h"
#include "app/Core/RideItem.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

namespace vexa::app {

// A compact chart of one ride's GPS speed over its time, shared by the
// workspaces: the In–Out band with dashed rules, numbered markers and a
// playhead over the curve. A drag wider than 4 points selects live and, when
// it spans more than 1 s, sets the clip on release; anything else seeks to the
// release point. It keeps nothing but the selection being dragged.
//
//     auto* chart = new SpeedChartView(parent);
//     chart->set({.samples = item.speedSamples(), .duration = ride.duration(), .units = units,
//                 .accent = accent, .clip = item.clip()});
//     chart->onClip = [&item](ClosedRange range) { item.setClip(range); };
class SpeedChartView : public QWidget {
    Q_OBJECT
  public:
    struct Inputs {
        std::vector<SpeedSample> samples;
        double duration = 0; // seconds: the end of the time axis and the bound of selections
        UnitSystem units = UnitSystem::metric;
        QColor accent;
        ClosedRange clip;
        std::optional<double> playhead;
        std::vector<double> markers; // numbered from 1 in this order
    };

    explicit SpeedChartView(QWidget* parent = nullptr);

    void set(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    std::optional<ClosedRange> dragSelection() const { return dragSelection_; }
    // It fills the width it is given; from 480 px its time labels stand well apart,
    // which the workspace beside a wide inspector in the smallest window still gives.
    QSize sizeHint() const override { return {480, 110}; }

    // Called on release of a selection longer than 1 s.
    std::function<void(ClosedRange)> onClip;
    // Called on release of a click; absent: clicks do nothing.
    std::function<void(double)> onSeek;

    // Where the curve is drawn inside a widget of `size`.
    static QRectF plotArea(QSizeF size);
    // Where the speed unit is written, above the plot and clear of the speed labels.
    static QRectF unitArea(QSizeF size);
    // The time under x in a plot over 0…max(duration, 1); NaN for a plot without width.
    static double timeAt(double x, const QRectF& plot, double duration);
    // "Nice" tick values over lo…hi, about `desired` of them; none for a range that is not finite.
    static std::vector<double> ticks(double lo, double hi, int desired);
    // Time ticks over 0…span on clock-friendly steps (10 s, 15 s, 1 min, 5 min…).
    static std::vector<double> timeTicks(double span, int desired);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    double domain() const;
    double speedTop() const;
    void paintCurve(QPainter& painter) const;

    Inputs inputs_;
    // The grid, labels and curve, which the playhead, the clip and a drag leave as they are.
    CachedLayer<std::tuple<std::vector<SpeedSample>, double, UnitSystem, QColor>> curveLayer_;
    std::optional<double> pressX_;
    std::optional<ClosedRange> dragSelection_;
};

} // namespace vexa::app
