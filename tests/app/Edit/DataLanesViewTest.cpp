// The data lanes under the filmstrip: band runs and colours, lane layout, shading
// and scrubbing of the widget.
#include "app/Preview/DataLanesView.h"

#include "app/Preview/LanePainter.h"
#include "app/support/Contrast.h"

#include <QPainter>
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

namespace vexa::app {
namespace {

DataLane bandLane(DataLaneKind kind, float value, std::vector<std::string> labels) {
    DataLane lane;
    lane.kind = kind;
    lane.values.assign(100, value);
    lane.labels = std::move(labels);
    lane.range = {0, 6};
    return lane;
}

// Title and summary read at 4.5:1 on the band under them, the gear number on its
// band too: the mint of first gear and the white of snow are light.
TEST(DataLanesViewTest, LaneTextsReadOnTheBandsUnderThem) {
    for (const DataLane& lane : {bandLane(K::gear, 1, {"", "1st"}), bandLane(K::scene, 0, {"SNOW"}),
                                 bandLane(K::sounds, 2, {"Engine", "Talking", "Wind", "Other"})}) {
        DataLanesView view;
        view.resize(600, 20);
        view.setInputs({.kinds = {lane.kind},
                        .lanes = {{lane.kind, std::make_shared<const DataLane>(lane)}},
                        .window = {0, 10},
                        .clip = {0, 10}});
        const QImage image = view.grab().toImage();
        const std::string kind = lane.summary();
        using test::Ink;
        EXPECT_GE(test::inkContrast(image, QRect(6, 3, 14, 10), Ink::lighter), 4.5) << kind << " title";
        EXPECT_GE(test::inkContrast(image, QRect(600 - 26, 3, 20, 10), Ink::lighter), 4.5)
            << kind << " summary";
        if (lane.kind == K::gear) {
            EXPECT_GE(test::inkContrast(image, QRect(290, 5, 20, 13)), 4.5) << "gear number";
        }
    }
}

QImage painted(const DataLane& lane, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    LanePainter::paint(painter, lane, lane.kind, {0, lane.duration()}, QColor(255, 0, 0), QSizeF(size));
    return image;
}

// Rows and columns that hold the red trace.
std::pair<std::vector<int>, std::vector<int>> traced(const QImage& image) {
    std::vector<int> rows, columns;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.red() > 150 && c.green() < 60) {
                rows.push_back(y);
                columns.push_back(x);
            }
    return {rows, columns};
}

// At the lanes' own height the RPM of a ride fills the lane rather than a sliver of
// it, and the lean lane's side marks stand clear of its trace.
TEST(LanePainterTest, RpmFillsTheLaneAndLeanMarksStandClearOfTheTrace) {
    constexpr int height = 34, inset = 11;
    DataLane rpm;
    rpm.kind = K::rpm;
    rpm.range = {0, 12000};
    for (int i = 0; i < 400; ++i)
        rpm.values.push_back(static_cast<float>(5000 + 1000 * std::sin(i / 20.0)));
    const auto [rows, unused] = traced(painted(rpm, {200, height}));
    ASSERT_FALSE(rows.empty());
    const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
    EXPECT_GE(*high - *low, (height - inset - 2) * 3 / 4);

    DataLane lean;
    lean.kind = K::lean;
    lean.range = {-60, 60};
    for (int i = 0; i < 400; ++i)
        lean.values.push_back(static_cast<float>(50 * std::sin(i / 10.0)));
    const QImage image = painted(lean, {200, height});
    const auto [leanRows, columns] = traced(image);
    ASSERT_FALSE(columns.empty());
    EXPECT_LE(*std::max_element(columns.begin(), columns.end()), 200 - LanePainter::leanMarkStrip);
    const QImage strip = image.copy(200 - static_cast<int>(LanePainter::leanMarkStrip), 0,
                                    static_cast<int>(LanePainter::leanMarkStrip), height);
    EXPECT_GE(test::strongestContrast(strip, Qt::black), 4.5); // the marks are there
}

} // namespace
} // namespace vexa::app
