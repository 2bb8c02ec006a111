#include "app/Core/ChartColumns.h"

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
    for (int i = 0; i < 2399; ++i)
        points.emplace_back(i * 1244.0 / 2399, 50 + 40 * std::sin(i * 0.37));
    const auto spans = columnSpans(points);
    EXPECT_EQ(spans.size(), 1244u);
    size_t column = 0;
    for (const QPointF& point : points) {
        while (spans[column].x < std::floor(point.x()) + 0.5)
            ++column;
        EXPECT_LE(spans[column].low, point.y());
        EXPECT_GE(spans[column].high, point.y());
    }
}

TEST(ChartColumns, BandRunsAlongTheTopsAndBackAlongTheBottoms) {
    const QPolygonF band = columnBand({{0.5, 1, 3}, {1.5, 2, 2}}, 1);
    EXPECT_EQ(band, QPolygonF({{0.5, 0.5}, {1.5, 1.5}, {1.5, 2.5}, {0.5, 3.5}}));
}

} // namespace
} // namespace vexa::app
