// Which numbered markers a chart draws when they crowd.
#include "app/Core/ChartMarkers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace vexa::app {
namespace {

TEST(ChartMarkersTest, ASpacedMarkerIsDrawnWhole) {
    const auto drawn = drawnMarkers({10, 40.5, 90}, [](size_t) { return 20.0; });
    EXPECT_EQ(drawn, (std::vector<DrawnMarker>{{0, true}, {1, true}, {2, true}}));
}

TEST(ChartMarkersTest, CrowdedMarkersShareAColumnAndNumbersNeverOverlap) {
    struct Case {
        std::vector<double> xs;
        std::vector<DrawnMarker> drawn;
    };
    const Case cases[] = {
        // A number 10 wide: the second clears it only from 10 on.
        {{0, 5, 10.2}, {{0, true}, {1, false}, {2, true}}},
        // Within one pixel column one line, though the number would clear.
        {{0, 0.4, 0.9, 1.1}, {{0, true}, {3, false}}},
        // A place that is no number draws nothing.
        {{NAN, 3, INFINITY}, {{1, true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawnMarkers(c.xs, [](size_t) { return 10.0; }), c.drawn);
}

TEST(ChartMarkersTest, TenThousandMarksOverAChartDrawAboutAColumnEach) {
    std::vector<double> xs;
    for (int i = 0; i < 10'000; ++i)
        xs.push_back(i * 0.06);
    size_t measured = 0;
    const auto drawn = drawnMarkers(xs, [&](size_t) {
        ++measured;
        return 20.0;
    });
    // Every column of the 600 gets its line; past the numbered ones, no column two.
    std::set<double> columns;
    size_t numbered = 0;
    for (const DrawnMarker& marker : drawn) {
        columns.insert(std::floor(xs[marker.index]));
        numbered += marker.numbered ? 1 : 0;
    }
    EXPECT_EQ(columns.size(), 600u);
    EXPECT_LE(drawn.size(), 600u + numbered);
    EXPECT_EQ(numbered, 30u);
    EXPECT_EQ(measured, numbered); // only numbers that may show are measured
}

} // namespace
} // namespace vexa::app
