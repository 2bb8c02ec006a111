/*
 * Draws speed over time and turns mouse gestures on the chart into seeks and clip ranges. The
 * grid, labels and curve are painted through a layer object that is given the inputs they depend
 * on, while the clip, markers, playhead and drag selection are painted over it on every paint
 * event. Painting and mouse handling share the same plot rectangle and the same time scale, so a
 * click maps to the time drawn under it. A press opens a gesture, moves may grow it into a
 * selection, and the release reports either a range or a single time.
 */
#include "app/Preview/SpeedChartView.h"

#include "Core/TimeFormat.h"
#include "app/Core/ChartColumns.h"
#include "app/Core/ChartMarkers.h"
#include "app/Style/StatusColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace vexa::app {

namespace {
// The insets leave room for the labels: speeds on the left, marker numbers and the unit on top,
// times at the bottom.
constexpr double leftInset = 30;
constexpr double topInset = 12;
constexpr double bottomInset = 14;
constexpr double rightInset = 6;
constexpr double clickSlop = 4;
constexpr double lineWidth = 1.2;
} // namespace

SpeedChartView::SpeedChartView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("speedChart"));
    setMinimumHeight(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
}

void SpeedChartView::set(Inputs inputs) {
    inputs_ = std::move(inputs);
    update();
}

// At least one second, so the time scale never divides by zero. timeAt applies the same floor
// itself; change both together, or clicks drift from the drawing.
double SpeedChartView::domain() const {
    return std::max(inputs_.duration, 1.0);
}

// A 400 by 100 widget gives a plot of 364 by 74 at (30, 12). A widget smaller than its insets
// gives an empty plot, not a negative one.
QRectF SpeedChartView::plotArea(QSizeF size) {
    return {leftInset, topInset, std::max(size.width() - leftInset - rightInset, 0.0),
            std::max(size.height() - topInset - bottomInset, 0.0)};
}

QRectF SpeedChartView::unitArea(QSizeF size) {
    // Over the plot's left edge: the top speed's label lies left of it at the same height.
    const QRectF plot = plotArea(size);
    return {plot.left() + 2, 0, std::min(80.0, plot.width()), topInset};
}

// The inverse of the painting code's xOf. With a 364-wide plot and 100 s, x = 212 gives 182 / 364
// * 100 = 50 s. A plot without width gives NaN, which callers must test for, and positions outside
// the plot give times outside the ride, which callers clamp.
double SpeedChartView::timeAt(double x, const QRectF& plot, double duration) {
    if (plot.width() <= 0) return NAN;
    return (x - plot.left()) / plot.width() * std::max(duration, 1.0);
}

// Picks the first step of 1, 2, 5 or 10 times a power of ten that is no smaller than an even split
// of the range. For 0 to 55 with 3 desired, the split is 18.3 and the magnitude 10, so the step is
// 20 and the ticks are 0, 20 and 40.
std::vector<double> SpeedChartView::ticks(double lo, double hi, int desired) {
    std::vector<double> values;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || desired < 1) return values;
    const double rough = (hi - lo) / desired;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * magnitude;
        if (step >= rough) break;
    }
    if (!std::isfinite(step) || step <= 0) return values;
    // The small tolerance keeps a last tick that repeated addition has pushed just past hi, and
    // the limit of 64 bounds the loop.
    for (double value = std::ceil(lo / step) * step; value <= hi + step * 1e-9 && values.size() < 64;
         value += step)
        values.push_back(value);
    return values;
}

// Uses steps natural to a clock instead of powers of ten. For 600 s and 8 desired, a step of 60
// would make 10 intervals, so 120 is taken and the ticks run 0, 120 and so on to 600.
std::vector<double> SpeedChartView::timeTicks(double span, int desired) {
    std::vector<double> values;
    if (!std::isfinite(span) || !(span > 0) || desired < 1) return values;
    constexpr std::array steps = {1.0,   2.0,   5.0,   10.0,   15.0,   30.0,   60.0,    120.0,
                                  300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0, 10800.0, 21600.0};
    // The largest step stays in use for spans too long for any candidate.
    double step = steps.back();
    for (const double candidate : steps) {
        if (span / candidate <= desired) {
            step = candidate;
            break;
        }
    }
    for (double value = 0; value <= span + 1e-9 && values.size() < 64; value += step)
        values.push_back(value);
    return values;
}

double SpeedChartView::speedTop() const {
    double top = 0;
    for (const SpeedSample& sample : inputs_.samples) {
        const double v = speed(inputs_.units, sample.speed);
        // A non-finite speed is left out so it cannot spoil the scale.
        if (std::isfinite(v)) top = std::max(top, v);
    }
    // Room above the fastest point, on a round value.
    const auto steps = ticks(0, std::max(top, 1.0) * 1.1, 3);
    // A fastest speed of 37 gives ticks 0, 20 and 40 and a top of 40. A speed of 50 gives the same
    // ticks, and the maximum then keeps the top at 50 so the curve is not flattened.
    return steps.empty() ? 1 : std::max(steps.back(), top);
}

void SpeedChartView::changeEvent(QEvent* event) {
    // The curve uses the widget's palette and font, which are not among the inputs handed to the
    // layer, so a change of either has to drop it here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) curveLayer_.clear();
    QWidget::changeEvent(event);
}

void SpeedChartView::paintCurve(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotArea(size());
    const double span = domain();
    const double top = speedTop();
    const auto xOf = [&](double t) { return plot.left() + plot.width() * t / span; };
    const auto yOf = [&](double v) { return plot.bottom() - plot.height() * std::clamp(v / top, 0.0, 1.0); };
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    const QColor grid(255, 255, 255, 20);
    const QColor label = palette().color(QPalette::PlaceholderText);

    for (const double t : timeTicks(span, 8)) {
        const double x = xOf(t);
        painter.fillRect(QRectF(x, plot.top(), 0.5, plot.height()), grid);
        painter.setPen(label);
        // Centred under its tick, but kept inside the widget at either end.
        const double left = std::clamp(x - 30, 0.0, std::max(0.0, width() - 60.0));
        painter.drawText(QRectF(left, plot.bottom() + 1, 60, bottomInset - 1), Qt::AlignCenter,
                         QString::fromStdString(TimeFormat::clock(t, false)));
    }
    for (const double v : ticks(0, top, 3)) {
        const double y = yOf(v);
        painter.fillRect(QRectF(plot.left(), y, plot.width(), 0.5), grid);
        painter.setPen(label);
        painter.drawText(QRectF(0, y - 6, leftInset - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(static_cast<long long>(v)));
    }
    painter.setPen(label);
    painter.drawText(unitArea(size()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(speedUnit(inputs_.units)).toLower());

    // The curve: one area and one line per run of GPS fixes, nothing across a gap.
    QColor high = inputs_.accent;
    high.setAlphaF(0.35f);
    QColor low = inputs_.accent;
    low.setAlphaF(0.02f);
    QLinearGradient fill(0, plot.top(), 0, plot.bottom());
    fill.setColorAt(0, high);
    fill.setColorAt(1, low);
    const auto& samples = inputs_.samples;
    // Each pass takes the consecutive samples that share a segment. The first one matches itself,
    // so points is not empty and the loop moves on even for a run of one fix.
    for (size_t first = 0; first < samples.size();) {
        size_t end = first;
        std::vector<QPointF> points;
        while (end < samples.size() && samples[end].segment == samples[first].segment) {
            points.emplace_back(xOf(samples[end].time), yOf(speed(inputs_.units, samples[end].speed)));
            ++end;
        }
        // A ride has more fixes than the chart has pixel columns: each column
        // is drawn as the span its fixes reach.
        const auto spans = columnSpans(points);
        const QPointF left(points.front().x(), plot.bottom());
        const QPointF right(points.back().x(), plot.bottom());
        // The top edge starts and ends on the baseline under the run's first and last fix, so the
        // fill closes straight down at a gap.
        Band area{{left}, {left, right}};
        for (const ColumnSpan& span : spans)
            area.top.append({span.x, span.low});
        area.top.append(right);
        // The soft fill needs no smoothing: the line drawn over it hides its edge, at half the cost.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(fill);
        fillBand(painter, area);
        painter.setRenderHint(QPainter::Antialiasing);
        // The line is itself a filled band, so it takes the accent as a brush, not as a pen.
        painter.setBrush(inputs_.accent);
        fillBand(painter, columnBand(spans, lineWidth));
        first = end;
    }
}

void SpeedChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Any further input that paintCurve reads must join this list, or a change to it may not reach
    // the cached drawing. The clip, markers and playhead stay out because they are painted below.
    curveLayer_.draw(painter, size(), {inputs_.samples, inputs_.duration, inputs_.units, inputs_.accent},
                     [this](QPainter& layer) { paintCurve(layer); });
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotArea(size());
    const double span = domain();
    const auto xOf = [&](double t) { return plot.left() + plot.width() * t / span; };
    QFont small = font();
    small.setPixelSize(9);

    const double in = xOf(inputs_.clip.lower);
    const double out = xOf(inputs_.clip.upper);
    painter.fillRect(QRectF(in, plot.top(), out - in, plot.height()), QColor(255, 255, 255, 20));
    QPen dashed(QColor(255, 255, 255, 153), 1, Qt::CustomDashLine);
    dashed.setDashPattern({3, 3});
    painter.setPen(dashed);
    for (const double x : {in, out})
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));

    QFont bold = small;
    bold.setBold(true);
    painter.setFont(bold);
    std::vector<double> markerXs;
    markerXs.reserve(inputs_.markers.size());
    // Keeps the order of the markers, since the indexes returned below refer to both lists.
    for (const double marker : inputs_.markers)
        markerXs.push_back(xOf(marker));
    const QFontMetricsF numbers(bold);
    painter.setPen(QPen(StatusColors::yellow(), 1.5));
    // The callback gives the width each number needs, with 6 pixels of spacing.
    for (const DrawnMarker& marker : drawnMarkers(markerXs, [&numbers](size_t i) {
             return numbers.horizontalAdvance(QString::number(i + 1)) + 6;
         })) {
        const double x = markerXs[marker.index];
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // The number is the marker's place in the full list, so it does not shift when a neighbour
        // goes undrawn or unnumbered.
        if (marker.numbered)
            painter.drawText(QRectF(x, 0, 40, topInset), Qt::AlignLeft | Qt::AlignBottom,
                             QString::number(marker.index + 1));
    }
    // Painted after the markers, so the playhead stays visible where it meets one.
    if (inputs_.playhead) {
        const double x = xOf(*inputs_.playhead);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    if (dragSelection_) {
        QColor selection = inputs_.accent;
        selection.setAlphaF(0.25f);
        const double a = xOf(dragSelection_->lower);
        painter.fillRect(QRectF(a, plot.top(), xOf(dragSelection_->upper) - a, plot.height()), selection);
    }
    if (inputs_.samples.empty()) {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(
            plot, Qt::AlignCenter | Qt::TextWordWrap,
            tr("No GPS telemetry — widgets will show “--”. Drop a GPX file on the ride list to add it."));
    }
}

void SpeedChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A set press position marks a gesture in progress; moves and releases without one are not
    // handled as gestures.
    pressX_ = event->position().x();
    dragSelection_.reset();
}

void SpeedChartView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressX_) return;
    const double x = event->position().x();
    // Within 4 points of the start the gesture is still a click; an earlier selection stays.
    if (std::fabs(x - *pressX_) <= clickSlop) return;
    const QRectF plot = plotArea(size());
    const double t0 = timeAt(*pressX_, plot, inputs_.duration);
    const double t1 = timeAt(x, plot, inputs_.duration);
    if (!std::isfinite(t0) || !std::isfinite(t1)) return;
    // The scale covers at least one second, but results must stay within the ride: at the right
    // edge of a 0.5 s ride timeAt gives 1.0, which is cut to 0.5.
    const double limit = std::max(inputs_.duration, 0.0);
    // Ordered by time, so dragging leftwards selects the same range as dragging rightwards.
    dragSelection_ =
        ClosedRange{std::clamp(std::min(t0, t1), 0.0, limit), std::clamp(std::max(t0, t1), 0.0, limit)};
    update();
}

void SpeedChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressX_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Copied and cleared before the callbacks run, so a handler that comes back into this view
    // finds no gesture open.
    const auto selection = dragSelection_;
    pressX_.reset();
    dragSelection_.reset();
    update();
    // A drag spanning one second or less counts as a click: from 10.0 to 10.8 s it seeks to 10.8,
    // where the button was released.
    if (selection && selection->upper - selection->lower > 1) {
        if (onClip) onClip(*selection);
        return;
    }
    const double t = timeAt(event->position().x(), plotArea(size()), inputs_.duration);
    if (onSeek && std::isfinite(t)) onSeek(std::clamp(t, 0.0, std::max(inputs_.duration, 0.0)));
}

} // namespace vexa::app
