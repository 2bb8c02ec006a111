/*
 * Follows a chart line through its stages: `columnSpans` reduces points to a low and high per
 * pixel column, `columnBand` thickens those spans into a top and a bottom edge, `bandPieces` cuts
 * the band into polygons, and `fillBand` paints it. The early tests compare exact geometry for
 * small inputs. The last one compares pixels, painting the same band whole and through `fillBand`.
 */
#include "app/Core/ChartColumns.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

struct Case {
    const char* what;
    std::vector<QPointF> points;
    std::vector<ColumnSpan> spans; // {x, low, high}
};

TEST(ChartColumns, EachColumnSpansWhatTheLineReachesInIt) {
    // The line from (0.5, 0) to (1.5, 10) crosses the column edge x = 1 at 5, so both spans stop
    // there and leave no gap. The long segment has slope 1: it leaves its first column at 0.5 and
    // enters its last at 9.5, and the columns between get no span. In the dropped case 0.2 lies
    // behind 0.5, while 0.9 still counts.
    const Case cases[] = {
        {"points in one column", {{3.1, 5}, {3.4, 9}, {3.9, 2}}, {{3.5, 2, 9}}},
        {"neighbours join at their edge", {{0.5, 0}, {1.5, 10}}, {{0.5, 0, 5}, {1.5, 5, 10}}},
        {"a long segment spans only its ends", {{0.5, 0}, {10.5, 10}}, {{0.5, 0, 0.5}, {10.5, 9.5, 10}}},
        {"non-finite and backward points dropped",
         {{0.5, 1}, {NAN, 50}, {0.7, INFINITY}, {0.2, 40}, {0.9, 3}},
         {{0.5, 1, 3}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        const auto spans = columnSpans(c.points);
        ASSERT_EQ(spans.size(), c.spans.size()) << c.what;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_DOUBLE_EQ(spans[i].x, c.spans[i].x) << c.what << " " << i;
            EXPECT_DOUBLE_EQ(spans[i].low, c.spans[i].low) << c.what << " " << i;
            EXPECT_DOUBLE_EQ(spans[i].high, c.spans[i].high) << c.what << " " << i;
        }
    }
}

TEST(ChartColumns, ALongSeriesKeepsEveryPointInsideItsColumn) {
    std::vector<QPointF> points;
    // The step of 1244 / 2399, about 0.52, is under one pixel, so no column is skipped. The last x
    // is about 1243.5, which makes 1244 columns.
    for (int i = 0; i < 2399; ++i)
        points.emplace_back(i * 1244.0 / 2399, 50 + 40 * std::sin(i * 0.37));
    const auto spans = columnSpans(points);
    EXPECT_EQ(spans.size(), 1244u);
    size_t column = 0;
    for (const QPointF& point : points) {
        // Spans sit at column centres and x only rises, so one forward walk finds the span of each
        // point.
        while (spans[column].x < std::floor(point.x()) + 0.5)
            ++column;
        EXPECT_LE(spans[column].low, point.y());
        EXPECT_GE(spans[column].high, point.y());
    }
}

TEST(ChartColumns, BandRunsAlongTheTopsAndBackAlongTheBottoms) {
    // A width of 1 moves each edge out by half: 1 to 3 becomes 0.5 to 3.5, and the flat span at 2
    // still gets a thickness of 1. The top holds the smaller y.
    const Band band = columnBand({{0.5, 1, 3}, {1.5, 2, 2}}, 1);
    EXPECT_EQ(band.top, QPolygonF({{0.5, 0.5}, {1.5, 1.5}}));
    EXPECT_EQ(band.bottom, QPolygonF({{0.5, 3.5}, {1.5, 2.5}}));
    // Uncut, the one piece is the outline.
    EXPECT_EQ(bandPieces(band, 100),
              std::vector<QPolygonF>{QPolygonF({{0.5, 0.5}, {1.5, 1.5}, {1.5, 2.5}, {0.5, 3.5}})});
}

// Each column spans the sine between its two edges, so neighbouring columns share the value at
// their common edge.
Band wave(int columns) {
    std::vector<ColumnSpan> spans;
    for (int c = 0; c < columns; ++c) {
        const double a = 50 + 40 * std::sin(c * 0.37);
        const double b = 50 + 40 * std::sin((c + 1) * 0.37);
        spans.push_back({c + 0.5, std::min(a, b), std::max(a, b)});
    }
    return columnBand(spans, 1.2);
}

TEST(ChartColumns, PiecesMeetOnWholeXWhereTheBandRuns) {
    struct PieceCase {
        const char* what;
        Band band;
        int vertices;
        size_t pieces;
    };
    const PieceCase cases[] = {
        {"a long band", wave(100), 16, 7},
        {"two vertices a piece", wave(6), 2, 3},
        // An area's feet: the top starts right of its first column's centre and ends left of its last.
        {"ends out of order",
         {{{3.7, 9}, {3.5, 1}, {4.5, 2}, {5.5, 1}, {4.2, 9}}, {{3.7, 9}, {4.2, 9}}},
         2,
         2},
        {"no cut through a point",
         {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
         2,
         1},
        {"nothing", {}, 16, 1},
    };
    for (const auto& c : cases) {
        const auto pieces = bandPieces(c.band, c.vertices);
        ASSERT_EQ(pieces.size(), c.pieces) << c.what;
        // For the six-column wave in three pieces this is 6 + 6 points and 4 for each of two cuts,
        // 20 in all. The empty band gives one piece without points.
        qsizetype points = 0;
        for (const QPolygonF& piece : pieces)
            points += piece.size();
        // Each cut adds its top and bottom point to the pieces on both sides.
        EXPECT_EQ(points, c.band.top.size() + c.band.bottom.size() + 4 * static_cast<qsizetype>(c.pieces - 1))
            << c.what;
        for (size_t p = 1; p < pieces.size(); ++p) {
            // The right piece starts on the cut's top and closes on its bottom; the left passes both in turn.
            const QPolygonF& left = pieces[p - 1];
            const QPolygonF& right = pieces[p];
            EXPECT_EQ(std::floor(right.front().x()), right.front().x()) << c.what;
            EXPECT_EQ(right.back().x(), right.front().x()) << c.what;
            const auto at = std::find(left.begin(), left.end(), right.front());
            // Stops the test before `at[1]` is read when the left piece has no vertex after the
            // cut's top.
            ASSERT_LT(at + 1, left.end()) << c.what;
            EXPECT_EQ(at[1], right.back()) << c.what;
        }
    }
}

TEST(ChartColumns, PiecesFillWhatTheWholeBandDoes) {
    const Band band = wave(600);
    const size_t cuts = bandPieces(band, 16).size() - 1;
    // The bottom is appended backwards so that the outline runs round the band without crossing
    // itself.
    QPolygonF outline = band.top;
    for (auto point = band.bottom.rbegin(); point != band.bottom.rend(); ++point)
        outline.append(*point);
    // Whole pixels per point cut into pieces; one and a half fall back to the whole band.
    for (const double scale : {1.0, 2.0, 1.5}) {
        for (const bool smooth : {true, false}) {
            // The 600 columns shifted by 3 end at 603, and the wave stays between 9.4 and 90.6, so
            // 610 by 100 holds the whole band at each scale.
            const QSize size(static_cast<int>(610 * scale), static_cast<int>(100 * scale));
            QImage whole(size, QImage::Format_ARGB32_Premultiplied);
            QImage pieces(size, QImage::Format_ARGB32_Premultiplied);
            for (QImage* image : {&whole, &pieces}) {
                image->fill(Qt::black);
                QPainter painter(image);
                painter.setRenderHint(QPainter::Antialiasing, smooth);
                painter.scale(scale, scale);
                // A whole shift keeps whole x on pixel edges at scales 1 and 2. At 1.5, x = 2
                // lands on 7.5, inside a pixel.
                painter.translate(3, 0);
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 149, 0));
                if (image == &whole)
                    painter.drawPolygon(outline);
                else
                    fillBand(painter, band);
            }
            int largest = 0;
            size_t changed = 0;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    // The ground has red 0 and the brush red 255, so the red channel alone
                    // measures how much of a pixel is covered.
                    const int change = std::abs(qRed(whole.pixel(x, y)) - qRed(pieces.pixel(x, y)));
                    largest = std::max(largest, change);
                    changed += change > 0 ? 1 : 0;
                }
            }
            // Smoothed, a cut's rounding moves coverage by a level at most; unsmoothed, it can tip a
            // pixel whose centre lies on the edge at the cut.
            if (smooth)
                EXPECT_LE(largest, 1) << scale;
            else
                EXPECT_LE(changed, cuts) << scale;
        }
    }
}

} // namespace
} // namespace vexa::app
