#include "app/Core/ChartColumns.h"

#include <QPainter>
#include <algorithm>
#include <climits>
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

// Where a band's edge can be cut at x: between point i − 1 and point i, when
// every point before i lies left of x (the largest x before i) and every point
// from i lies right of it (the smallest x from i).
struct EdgeOrder {
    explicit EdgeOrder(const QPolygonF& edge) : edge(edge), before(edge.size() + 1), from(edge.size() + 1) {
        before[0] = -INFINITY;
        for (qsizetype i = 0; i < edge.size(); ++i)
            before[i + 1] = std::max(before[i], edge[i].x());
        from[edge.size()] = INFINITY;
        for (qsizetype i = edge.size(); i-- > 0;)
            from[i] = std::min(from[i + 1], edge[i].x());
    }
    // The first point right of a cut at x, or -1 where x cuts no segment cleanly.
    qsizetype cut(double x) const {
        const auto i = std::upper_bound(from.begin(), from.end(), x) - from.begin();
        return i > 0 && i < edge.size() && before[i] < x ? i : -1;
    }
    // The edge's y at x, on the segment that ends at point `right`.
    QPointF at(qsizetype right, double x) const {
        const QPointF a = edge[right - 1];
        const QPointF b = edge[right];
        return {x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())};
    }
    const QPolygonF& edge;
    std::vector<double> before;
    std::vector<double> from;
};

bool isWholePixel(double v) {
    return std::fabs(v - std::round(v)) < 1e-9;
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

Band columnBand(const std::vector<ColumnSpan>& spans, double penWidth) {
    Band band;
    band.top.reserve(static_cast<qsizetype>(spans.size()));
    band.bottom.reserve(static_cast<qsizetype>(spans.size()));
    const double half = penWidth / 2;
    for (const ColumnSpan& span : spans) {
        band.top.append({span.x, span.low - half});
        band.bottom.append({span.x, span.high + half});
    }
    return band;
}

std::vector<QPolygonF> bandPieces(const Band& band, int vertices) {
    const EdgeOrder top(band.top);
    const EdgeOrder bottom(band.bottom);
    struct Cut {
        double x;
        qsizetype top;
        qsizetype bottom;
    };
    std::vector<Cut> cuts;
    const auto step = static_cast<qsizetype>(std::max(vertices, 2));
    for (qsizetype k = step; k < band.top.size(); k += step) {
        const double x = std::floor(band.top[k].x());
        if (!cuts.empty() && x <= cuts.back().x) continue;
        const qsizetype t = top.cut(x);
        const qsizetype b = bottom.cut(x);
        if (t > 0 && b > 0) cuts.push_back({x, t, b});
    }
    std::vector<QPolygonF> pieces;
    pieces.reserve(cuts.size() + 1);
    for (size_t p = 0; p <= cuts.size(); ++p) {
        const Cut* left = p > 0 ? &cuts[p - 1] : nullptr;
        const Cut* right = p < cuts.size() ? &cuts[p] : nullptr;
        const qsizetype topFrom = left ? left->top : 0;
        const qsizetype topTo = right ? right->top : band.top.size();
        const qsizetype bottomFrom = left ? left->bottom : 0;
        const qsizetype bottomTo = right ? right->bottom : band.bottom.size();
        QPolygonF piece;
        piece.reserve(topTo - topFrom + bottomTo - bottomFrom + 4);
        if (left) piece.append(top.at(left->top, left->x));
        for (qsizetype i = topFrom; i < topTo; ++i)
            piece.append(band.top[i]);
        if (right) {
            piece.append(top.at(right->top, right->x));
            piece.append(bottom.at(right->bottom, right->x));
        }
        for (qsizetype i = bottomTo; i-- > bottomFrom;)
            piece.append(band.bottom[i]);
        if (left) piece.append(bottom.at(left->bottom, left->x));
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

void fillBand(QPainter& painter, const Band& band) {
    painter.setPen(Qt::NoPen);
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || !isWholePixel(device.m11()) || !isWholePixel(device.dx())) {
        painter.drawPolygon(bandPieces(band, INT_MAX).front());
        return;
    }
    for (const QPolygonF& piece : bandPieces(band, 16))
        painter.drawPolygon(piece);
}

} // namespace vexa::app
