/*
 * Plots a camera signal and the activity's signal over the clip's seconds so that their fit can be
 * judged by eye. Each paint samples the reference at the camera's seconds for the current offset,
 * picks one scale for both lines and turns the values into points, broken where data is missing.
 * Grid and camera line go through layers keyed on what they depend on, while the reference is
 * drawn directly because it moves with the offset. The layers must be cleared when palette or font
 * changes, since their keys don't include those.
 */
#include "app/Activity/DetailChart.h"

#include "Core/TimeFormat.h"
#include "app/Core/ChartColumns.h"
#include "app/Style/StatusColors.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace vexa::app {

namespace {

using MatchKind = ActivityAligner::MatchKind;

// A scale from the floor to the top, and the change made to camera values.
struct Scale {
    double floor = 0;
    double top = 1;
    // -1 mirrors the camera's turns when they run against the reference.
    double sign = 1;
    double low = 0;  // shake: the camera's smallest value
    double span = 0; // shake: the camera's range; 0 draws camera values as they are
};

std::vector<double> finiteOf(const std::vector<double>& values, bool absolute) {
    std::vector<double> result;
    for (const double v : values)
        if (std::isfinite(v)) result.push_back(absolute ? std::fabs(v) : v);
    return result;
}

// The least value keeps the scale's height above zero when the series is empty, all zero or all
// gaps.
double largest(const std::vector<double>& values, double least) {
    double top = least;
    for (const double v : values)
        if (std::isfinite(v)) top = std::max(top, v);
    return top;
}

Scale scaleFor(const DetailChart::Inputs& inputs, const std::vector<double>& camera,
               const std::vector<double>& reference) {
    Scale scale;
    switch (*inputs.kind) {
    case MatchKind::speed:
        scale.top = std::max(largest(camera, 1), largest(reference, 1));
        break;
    case MatchKind::turns: {
        // Taking the 98th percentile of the magnitudes keeps a few spikes from flattening the
        // rest; polyline clamps those spikes to the edge. The floor mirrors the top, so zero lies
        // midway.
        scale.top = std::max(
            {0.05, DetailChart::p98(finiteOf(reference, true)), DetailChart::p98(finiteOf(camera, true))});
        scale.floor = -scale.top;
        // The correlation is taken at the current offset, so the mirroring can change during a
        // drag.
        const auto correlation = ActivityAligner::correlation(camera, inputs.reference, inputs.offset);
        if (correlation && *correlation < 0) scale.sign = -1;
        break;
    }
    case MatchKind::shake: {
        scale.top = largest(reference, 1);
        const auto values = finiteOf(camera, false);
        const auto [lo, hi] = values.empty() ? std::pair(0.0, 1.0)
                                             : std::pair(*std::min_element(values.begin(), values.end()),
                                                         *std::max_element(values.begin(), values.end()));
        scale.low = lo;
        // For a constant camera series the tiny addend keeps the span above zero, since zero would
        // mean drawing raw values. The line then lies on the floor.
        scale.span = std::max(hi, lo + 0.000001) - lo;
        break;
    }
    }
    return scale;
}

std::vector<std::vector<QPointF>> polyline(const std::vector<double>& values, const Scale& scale, bool camera,
                                           double width, double height, size_t count) {
    std::vector<std::vector<QPointF>> pieces(1);
    for (size_t j = 0; j < values.size(); ++j) {
        double v = values[j];
        // Shake is stretched to the reference's height: with low 2, span 4 and top 10, a camera
        // value of 4 becomes 5. Speed and turns keep their units apart from the sign.
        if (camera) v = scale.span > 0 ? (v - scale.low) / scale.span * scale.top : v * scale.sign;
        if (!std::isfinite(v)) {
            // A gap ends the current piece. An empty last piece is reused, so a run of gaps adds
            // no empty pieces.
            if (!pieces.back().empty()) pieces.emplace_back();
            continue;
        }
        // Each value sits at the middle of its second. At height 140 the floor lands at y 126 and
        // the top at y 10, which leaves room below for the time labels.
        const double u = std::clamp((v - scale.floor) / (scale.top - scale.floor), 0.0, 1.0);
        pieces.back().emplace_back(width * (static_cast<double>(j) + 0.5) / static_cast<double>(count),
                                   height - 14 - (height - 24) * u);
    }
    if (pieces.back().empty()) pieces.pop_back();
    return pieces;
}

} // namespace

DetailChart::DetailChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("detailChart"));
    setMinimumHeight(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DetailChart::set(Inputs inputs) {
    inputs_ = std::move(inputs);
    update();
}

std::optional<double> DetailChart::gridStep(double duration) {
    // The negated test rejects not-a-number along with negative durations.
    if (!(duration >= 0) || !std::isfinite(duration)) return std::nullopt;
    constexpr std::array steps = {5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0};
    // Picks the smallest step giving at most 8 intervals: for 100 s, 5 and 10 give 20 and 10
    // intervals, while 15 gives 6.7 and is taken.
    for (const double step : steps)
        if (duration / step <= 8) return step;
    return 1200.0;
}

std::vector<double> DetailChart::gridTimes(double duration) {
    std::vector<double> times;
    const auto step = gridStep(duration);
    if (!step) return times;
    // Lines closer than a point are never seen; a bound keeps an absurd length cheap.
    const auto count = static_cast<size_t>(std::min(duration / *step, 4096.0));
    // Zero is included, so 100 s with a step of 15 gives seven lines, from 0 to 90, and a zero
    // duration still gives one.
    for (size_t i = 0; i <= count; ++i)
        times.push_back(static_cast<double>(i) * *step);
    return times;
}

double DetailChart::p98(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // 200 values give index 196; with 40 it is 39, so in short series the largest value is taken.
    const auto index =
        std::min(values.size() - 1, static_cast<size_t>(static_cast<double>(values.size()) * 0.98));
    return values[index];
}

std::vector<double> DetailChart::referenceAtCamera(const ActivityAligner::Reference& reference, double offset,
                                                   size_t count) {
    std::vector<double> result(count, NAN);
    if (!std::isfinite(offset)) return result;
    for (size_t j = 0; j < count; ++j) {
        // The middle of camera second j on the reference's timeline, read between two neighbouring
        // samples. With offset 10.2 and j 3, h is 13.7 and k is 13, so samples 4 and 6 give 5.4.
        const double h = offset + static_cast<double>(j) + 0.5;
        const double k = std::floor(h);
        // Both neighbours must exist; other seconds stay not-a-number and show as gaps. Comparing
        // as doubles first means an offset far out of range is never cast to an integer.
        if (k < 0 || k + 1 >= static_cast<double>(reference.count)) continue;
        const auto index = static_cast<int64_t>(k);
        const double a = reference.at(index);
        const double b = reference.at(index + 1);
        if (std::isfinite(a) && std::isfinite(b)) result[j] = a + (h - k) * (b - a);
    }
    return result;
}

namespace {

// The reference at the camera's seconds and the scale both lines share; none without a signal to show.
struct DetailReading {
    std::vector<double> reference;
    Scale scale;
};

std::optional<DetailReading> detailReading(const DetailChart::Inputs& inputs) {
    // scaleFor and the drawing code dereference kind and camera without testing them, relying on
    // this check.
    if (!inputs.kind || !inputs.camera || inputs.camera->empty()) return std::nullopt;
    auto reference = DetailChart::referenceAtCamera(inputs.reference, inputs.offset, inputs.camera->size());
    const Scale scale = scaleFor(inputs, *inputs.camera, reference);
    return DetailReading{std::move(reference), scale};
}

} // namespace

DetailChart::Lines DetailChart::lines(const Inputs& inputs, double width, double height) {
    const auto reading = detailReading(inputs);
    if (!reading) return {};
    // Both lines use the camera's count, so equal indexes share the same x.
    const size_t count = inputs.camera->size();
    return {polyline(*inputs.camera, reading->scale, true, width, height, count),
            polyline(reading->reference, reading->scale, false, width, height, count)};
}

void DetailChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        gridLayer_.clear();
        cameraLayer_.clear();
    }
    QWidget::changeEvent(event);
}

void DetailChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double w = width();
    const double h = height();
    const auto reading = detailReading(inputs_);
    // The default scale is just a placeholder: without a reading the grid is still painted, and
    // the early return comes before any line is drawn.
    const Scale scale = reading ? reading->scale : Scale{};
    const size_t count = inputs_.camera ? inputs_.camera->size() : 0;
    // Seconds outnumber pixel columns: each column is drawn as the span its seconds reach.
    const auto drawLine = [&](QPainter& on, const std::vector<double>& values, bool camera,
                              const QColor& colour, double thickness) {
        on.setRenderHint(QPainter::Antialiasing);
        on.setBrush(colour);
        for (const auto& piece : polyline(values, scale, camera, w, h, count))
            fillBand(on, columnBand(columnSpans(piece), thickness));
    };
    gridLayer_.draw(painter, size(), inputs_.duration, [&](QPainter& layer) {
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setPen(Qt::NoPen);
        layer.setBrush(StatusColors::faint(palette(), 0.05));
        layer.drawRoundedRect(QRectF(rect()), 6, 6);
        QFont small = font();
        small.setPixelSize(9);
        layer.setFont(small);
        // Keeps the division below valid for a zero duration.
        const double span = std::max(inputs_.duration, 1.0);
        for (const double t : gridTimes(inputs_.duration)) {
            const double x = w * t / span;
            layer.fillRect(QRectF(x, 0, 0.5, h), StatusColors::faint(palette(), 0.12));
            layer.setPen(palette().color(QPalette::PlaceholderText));
            layer.drawText(QRectF(x + 3, h - 12, 80, 12), Qt::AlignLeft | Qt::AlignVCenter,
                           QString::fromStdString(TimeFormat::clock(t, false)));
        }
    });
    if (!reading) return;
    // The scale belongs in the key because its top and sign can depend on the reference, and so on
    // the offset. Without it the camera line could keep an outdated height or direction while the
    // clip is dragged.
    const std::array<double, 5> scaleKey{scale.floor, scale.top, scale.sign, scale.low, scale.span};
    cameraLayer_.draw(painter, size(), {inputs_.camera, inputs_.kind, scaleKey}, [&](QPainter& layer) {
        drawLine(layer, *inputs_.camera, true, StatusColors::blue(), 1.4);
    });
    drawLine(painter, reading->reference, false, StatusColors::green(), 2);
}

} // namespace vexa::app
