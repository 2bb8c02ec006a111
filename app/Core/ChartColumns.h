#pragma once

#include <QPolygonF>
#include <span>
#include <vector>

class QPainter;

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

// An area between two edges that run left to right and share their first and
// last x; its outline is `top`, then `bottom` reversed.
struct Band {
    QPolygonF top;
    QPolygonF bottom;
};

// The spans as a band `penWidth` thick: the tops above, the bottoms below.
Band columnBand(const std::vector<ColumnSpan>& spans, double penWidth);

// The band cut at whole x into pieces of about `vertices` points of its top
// each. Qt's rasterizer slows with how many edges a row of pixels crosses, so a
// chart-wide band costs milliseconds as one polygon and a fraction as pieces;
// pieces meeting on pixel edges cover exactly what the whole band does. A cut
// goes only where every point of each edge before it lies left of it and every
// point after it right.
std::vector<QPolygonF> bandPieces(const Band& band, int vertices);

// Fills the band with the painter's brush and no outline: as pieces where the
// painter maps whole x to whole pixels, else whole, as pieces would show seams.
void fillBand(QPainter& painter, const Band& band);

} // namespace vexa::app
