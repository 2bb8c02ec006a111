// The data lanes under the filmstrip: band runs and colours, lane layout, shading
// and scrubbing of the widget.
#include "app/Preview/DataLanesView.h"

#include "app/Preview/LanePainter.h"

#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vexa::app {
namespace {

using K = DataLaneKind;

DataLane gearLane(std::vector<float> values) {
    DataLane lane;
    lane.kind = K::gear;
    lane.values = std::move(values);
    lane.range = {0, 6};
    return lane;
}

TEST(LanePainterTest, BandRunsSkipGapsAndSplitAroundThem) {
    std::vector<float> values(50, 2.0f);
    std::fill(values.begin() + 30, values.begin() + 40, NAN);
    const auto runs = LanePainter::bandRuns(gearLane(values), {0, 5}, 10); // five 1-second columns
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (LanePainter::BandRun{0, 3, 2}));
    EXPECT_DOUBLE_EQ(runs[0].width(), 6);
    EXPECT_EQ(runs[1], (LanePainter::BandRun{4, 1, 2}));
    EXPECT_DOUBLE_EQ(runs[1].width(), 2);
    EXPECT_EQ(LanePainter::columnCount(7), 4);
}

TEST(LanePainterTest, GearAndSceneColours) {
    EXPECT_EQ(gearColor(7), gearColor(1));
    EXPECT_EQ(gearColor(0), gearColor(1));
    EXPECT_NE(gearColor(2), gearColor(1));
    EXPECT_EQ(sceneColor("VEGE"), QColor::fromRgbF(0.25f, 0.6f, 0.3f));
    EXPECT_EQ(sceneColor("vege"), sceneColor("XXXX")); // codes are case-sensitive
}

TEST(DataLanesViewTest, ScrubReportsTimesInsideTheWindow) {
    DataLanesView view;
    view.resize(200, 80);
    view.setInputs({.kinds = {K::lean, K::gear}, .window = {10, 30}, .clip = {0, 100}});
    std::vector<double> times;
    view.setOnScrub([&](double t) { times.push_back(t); });
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(&view, QPoint(-40, 10));
    QMouseEvent beyond(QEvent::MouseMove, QPointF(260, 10), QPointF(260, 10), Qt::NoButton, Qt::LeftButton,
                       {});
    QApplication::sendEvent(&view, &beyond);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(260, 10));
    ASSERT_GE(times.size(), 3u);
    EXPECT_DOUBLE_EQ(times[0], 20);
    EXPECT_DOUBLE_EQ(times[1], 10);
    EXPECT_DOUBLE_EQ(times[2], 30);
}

TEST(DataLanesViewTest, LanesStackWithGapsAndShadeOutsideTheClip) {
    DataLanesView view;
    view.resize(300, 57);
    view.setInputs(
        {.kinds = {K::lean, K::gear}, .window = {0, 10}, .clip = {20, 30}}); // clip after the window
    const auto rects = view.laneRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], QRectF(0, 0, 300, 34));
    EXPECT_EQ(rects[1], QRectF(0, 37, 300, 20));
    EXPECT_EQ(view.sizeHint().height(), 57);

    const QImage shaded = view.grab().toImage();
    view.setInputs({.kinds = {K::lean, K::gear}, .window = {0, 10}, .clip = {0, 10}});
    const QImage open = view.grab().toImage();
    // Deep in the right of the lane, away from text: darker where the clip is not.
    EXPECT_LT(shaded.pixelColor(250, 30).lightness(), open.pixelColor(250, 30).lightness());
}

} // namespace
} // namespace vexa::app

namespace vexa::app {
namespace {

// Gear and sound codes come from files: values no integer holds are no code.
TEST(LanePainterTest, BandNumbersAreRangeCheckedBeforeTheyBecomeIntegers) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& [value, number] : std::vector<std::pair<float, std::optional<int>>>{
             {3.0f, 3},
             {2.9f, 2},
             {-1.0f, -1},
             {1e6f, 1000000},
             {3e9f, std::nullopt},
             {-3e9f, std::nullopt},
             {inf, std::nullopt},
             {std::numeric_limits<float>::quiet_NaN(), std::nullopt}}) {
        EXPECT_EQ(LanePainter::bandNumber(value), number) << value;
    }
}

} // namespace
} // namespace vexa::app
