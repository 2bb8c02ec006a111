#pragma once

#include <QPolygonF>
#include <span>
#include <vector>

namespace vexa::app {

// A line of many more points than pixels drawn as what each pixel column can
// show: the lowest and highest y the line reaches inside the column. Stroking
// every point of a long series costs milliseconds per repaint; the column band
// costs a fill of two edges as wide as the chart.
struct ColumnSpan {
    double x = 0;    // the column's centre
    double low = 0;  // the smallest y the line reaches in the column
    double high = 0; // the largest
};

// The spans of the columns the line `points` has a point in (x ascending;
// columns are [n, n + 1)), each taking in where the segments from and to its
// neighbours cross its edges, so that steep neighbours join. Columns a single
// segment passes over get none: the band's outline draws that straight piece.
// Non-finite points and points left of the one before are skipped.
std::vector<ColumnSpan> columnSpans(std::span<const QPointF> points);

// The spans as a closed outline `penWidth` thick, to fill: the tops left to
// right, then the bottoms back.
QPolygonF columnBand(const std::vector<ColumnSpan>& spans, double penWidth);

} // namespace vexa::app
