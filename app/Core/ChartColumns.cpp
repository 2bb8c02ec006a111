#include "app/Core/ChartColumns.h"

#include <algorithm>
#include <cmath>

namespace vexa::app {

namespace {

// Widens the span of `column` to take in y; a column right of the last starts a span.
void reach(std::vector<ColumnSpan>& spans, double column, double y) {
    if (spans.empty() || spans.back().x < column + 0.5) {
        spans.push_back({column + 0.5, y, y});
        return;
    }
    ColumnSpan& span = spans.back();
    span.low = std::min(span.low, y);
    span.high = std::max(span.high, y);
}

} // namespace

std::vector<ColumnSpan> columnSpans(std::span<const QPointF> points) {
    std::vector<ColumnSpan> spans;
    bool started = false;
    QPointF previous;
    for (const QPointF& point : points) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) continue;
        // The line runs left to right: a point left of the one before is dropped.
        if (started && point.x() < previous.x()) continue;
        const double column = std::floor(point.x());
        const double lastColumn = started ? std::floor(previous.x()) : column;
        if (column > lastColumn) {
            // Where the segment leaves the last column and enters this one; the
            // columns between lie on a straight piece the band's outline draws.
            const auto at = [&](double x) {
                return previous.y() +
                       (point.y() - previous.y()) * (x - previous.x()) / (point.x() - previous.x());
            };
            reach(spans, lastColumn, at(lastColumn + 1));
            reach(spans, column, at(column));
        }
        reach(spans, column, point.y());
        previous = point;
        started = true;
    }
    return spans;
}

QPolygonF columnBand(const std::vector<ColumnSpan>& spans, double penWidth) {
    QPolygonF band;
    band.reserve(static_cast<qsizetype>(spans.size() * 2));
    const double half = penWidth / 2;
    for (const ColumnSpan& span : spans)
        band.append({span.x, span.low - half});
    for (auto span = spans.rbegin(); span != spans.rend(); ++span)
        band.append({span->x, span->high + half});
    return band;
}

} // namespace vexa::app
