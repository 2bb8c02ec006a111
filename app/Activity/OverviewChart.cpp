/*
 * Draws an activity as a filled silhouette with a bar over it for each clip. set() stores the
 * inputs and asks for a repaint. paintEvent() then draws the background and silhouette through a
 * cached layer keyed by widget size and activity pointer, and the bars directly on top. Silhouette
 * and bars both divide by the drawn duration, so a bar covers the stretch of the profile that its
 * clip spans.
 */
#include "app/Activity/OverviewChart.h"

#include "app/Style/StatusColors.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vexa::app {

OverviewChart::OverviewChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overviewChart"));
    setMinimumHeight(54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OverviewChart::set(std::shared_ptr<const Activity> activity, std::vector<Clip> clips) {
    activity_ = std::move(activity);
    clips_ = std::move(clips);
    update();
}

// The result is a divisor in both profile() and paintEvent(). The test is written so that a NaN
// duration also gives 1.
double OverviewChart::drawnDuration(const Activity& activity) {
    const double d = activity.duration();
    return d > 1 ? d : 1;
}

QPainterPath OverviewChart::profile(const Activity& activity, double width, double height) {
    const double d = drawnDuration(activity);
    const ActivityMetric metric =
        activity.has(ActivityMetric::altitude) ? ActivityMetric::altitude : ActivityMetric::speed;
    // One sample every 2 points, so a long activity costs what a short one does.
    const int n = width >= 2 && std::isfinite(width) ? static_cast<int>(width * 0.5) : 0;
    // Sample i is read at d * i / n and drawn at x = 2i. With width 700 and d = 3500, n is 350,
    // and sample 35 is read at 350 s and drawn at x = 70, where a bar with offset 350 starts too.
    std::vector<double> values(static_cast<size_t>(n), Activity::missing);
    double lo = INFINITY;
    double hi = -INFINITY;
    int finite = 0;
    for (int i = 0; i < n; ++i) {
        const auto value = activity.value(metric, d * i / n, 60);
        if (!value || !std::isfinite(*value)) continue;
        values[static_cast<size_t>(i)] = *value;
        lo = std::min(lo, *value);
        hi = std::max(hi, *value);
        ++finite;
    }
    QPainterPath path;
    // Equal extremes would make hi - lo zero, and the scaling below divides by it.
    if (finite < 2 || !(lo < hi)) return path;
    path.moveTo(0, height);
    for (int i = 0; i < n; ++i) {
        const double v = values[static_cast<size_t>(i)];
        // The lowest value lies on the bottom edge and the highest 6 points below the top: at
        // height 54 with lo 100 and hi 200, a value of 150 gives 54 - 48 * 0.5 = 30. A gap falls
        // to the bottom edge.
        const double y = std::isfinite(v) ? height - (height - 6) * (v - lo) / (hi - lo) : height;
        path.lineTo(2.0 * i, y);
    }
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

std::vector<OverviewChart::Bar> OverviewChart::bars(double activityDuration, const std::vector<Clip>& clips,
                                                    double width, double height) {
    const double d = activityDuration > 1 ? activityDuration : 1;
    std::vector<Clip> ordered = clips;
    // Later bars paint over earlier ones, so the current clip goes last. The stable partition
    // keeps the others in the order given.
    std::stable_partition(ordered.begin(), ordered.end(), [](const Clip& clip) { return !clip.current; });
    std::vector<Bar> result;
    for (const Clip& clip : ordered) {
        const double x = width * clip.offset / d;
        // A 10 s clip in a 7000 s activity would be 1 point wide at width 700, so it is widened to
        // 4. A NaN passes through std::max here and is dropped by the check below.
        const double w = std::max(width * clip.duration / d, 4.0);
        if (!std::isfinite(x) || !std::isfinite(w)) continue;
        result.push_back({QRectF(x, 2, w, height - 4), clip.current});
    }
    return result;
}

void OverviewChart::changeEvent(QEvent* event) {
    // The layer's colours come from the palette, which is not part of its key, so a palette change
    // has to empty it.
    if (event->type() == QEvent::PaletteChange) profileLayer_.clear();
    QWidget::changeEvent(event);
}

void OverviewChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double w = width();
    const double h = height();
    profileLayer_.draw(painter, size(), activity_, [&](QPainter& layer) {
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setPen(Qt::NoPen);
        layer.setBrush(StatusColors::faint(palette(), 0.05));
        layer.drawRoundedRect(QRectF(rect()), 6, 6);
        if (activity_) layer.fillPath(profile(*activity_, w, h), StatusColors::faint(palette(), 0.18));
    });
    if (!activity_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Bar& bar : bars(drawnDuration(*activity_), clips_, w, h)) {
        QColor fill = StatusColors::blue();
        fill.setAlphaF(bar.current ? 0.8f : 0.3f);
        painter.setBrush(fill);
        painter.setPen(bar.current ? QPen(QColor(255, 255, 255, 230), 1.5) : QPen(Qt::NoPen));
        painter.drawRoundedRect(bar.rect, 2, 2);
    }
}

} // namespace vexa::app
