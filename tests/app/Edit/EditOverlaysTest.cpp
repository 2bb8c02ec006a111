// Crop and widget-moving overlays with Qt Test's mouse: reports of drags, pinches and
// drops, and the widget drop's wait for new placements; the crop bar's controls.
#include "app/Edit/ClipAutoAdjust.h"
#include "app/Preview/CropBar.h"
#include "app/Preview/CropOverlay.h"
#include "app/Preview/WidgetLayoutOverlay.h"
#include "app/support/QtPrinting.h"

#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

// Drives the crop overlay, the crop bar and the widget overlay with mouse and wheel events, and
// reads what they hand to their callbacks. The overlays get lanes or placements through a setter,
// turn a gesture into a new framing or configuration and report it; storing it and setting it
// again is the host's part, played here by CropBarHost and the widget fixture's tests. Lane and
// widget boxes are in output pixels while the mouse works in view points, at half that scale in
// the overlay tests. The last test checks the straightening angle without a widget.
CropLane lane(int id, image::Rect rect, Framing framing = {}) {
    LaneGeometry geometry;
    geometry.rect = rect;
    geometry.sourceSize = {1920, 1440};
    return CropLane{id, QStringLiteral("Ride"), Qt::yellow, geometry, framing};
}

TEST(CropOverlayTest, OneLaneTakesGesturesFromAnywhere) {
    std::vector<std::pair<int, Framing>> reports;
    CropOverlay overlay([&](int id, const Framing& f) { reports.emplace_back(id, f); });
    overlay.resize(640, 360);
    overlay.setLanes({1280, 720}, {lane(7, {0, 0, 1280, 720})});
    // With a single lane even a point outside the overlay belongs to it.
    EXPECT_EQ(overlay.laneAt({-20, 5}, overlay.scale()), 7);
    QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(300, 100));
    QTest::mouseMove(&overlay, QPoint(2000, 100)); // far right: x stays in −1…1
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(2000, 100));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().first, 7);
    EXPECT_GE(reports.back().second.x, -1);
    EXPECT_LE(reports.back().second.x, 1);
    // A drag moves the picture but leaves the zoom alone.
    EXPECT_EQ(reports.back().second.zoom, 1);
}

TEST(CropOverlayTest, TwoLanesTakeOnlyGesturesStartingInside) {
    std::vector<int> reported;
    CropOverlay overlay([&](int id, const Framing&) { reported.push_back(id); });
    overlay.resize(640, 360);
    // The gap from 600 to 680 pixels is 300 to 340 in view points, so a press at 320 hits neither
    // lane.
    overlay.setLanes({1280, 720}, {lane(1, {0, 0, 600, 720}), lane(2, {680, 0, 600, 720})});
    EXPECT_EQ(overlay.laneAt({320, 100}, overlay.scale()), std::nullopt); // the gap between them
    QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(320, 100));
    QTest::mouseMove(&overlay, QPoint(100, 100));
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(reported.empty());
    QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(500, 100));
    QTest::mouseMove(&overlay, QPoint(100, 100)); // crosses into lane 1
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_FALSE(reported.empty());
    // The lane is settled by the press and kept for the whole drag, even once the pointer is over
    // the other one.
    EXPECT_EQ(reported.back(), 2);
}

// A host that hands the bar every reported framing back, as the workspaces do.
struct CropBarHost {
    CropBarHost() : bar([this](int id, const Framing& f) { report(id, f); }, [] {}) {
        bar.show(); // as in the workspaces, the lanes come to a bar on screen
        bar.setLanes(lanes);
    }
    // Runs inside the bar's own callback, so the bar must cope with setLanes being called before
    // its handling of the click or slider move has ended.
    void report(int id, const Framing& framing) {
        reports.emplace_back(id, framing);
        lanes.front().framing = framing;
        bar.setLanes(lanes);
    }
    // Declared before the bar so that the lanes and reports exist before it and outlive it; its
    // callback writes to both.
    std::vector<CropLane> lanes{lane(3, {0, 0, 1280, 720}, {0.25, 0, 1})};
    std::vector<std::pair<int, Framing>> reports;
    CropBar bar;
};

TEST(CropBarTest, MinusAndPlusStepTheZoomWithinItsRange) {
    CropBarHost host;
    auto* minus = host.bar.findChild<QToolButton*>(QStringLiteral("zoom-out"));
    auto* plus = host.bar.findChild<QToolButton*>(QStringLiteral("zoom-in"));
    ASSERT_TRUE(minus && plus);
    EXPECT_FALSE(minus->isEnabled());
    QTest::mouseClick(plus, Qt::LeftButton);
    QTest::mouseClick(plus, Qt::LeftButton);
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_EQ(host.reports.back().first, 3);
    // Two steps of 0.5 from zoom 1; the position of 0.25 is kept.
    EXPECT_EQ(host.reports.back().second, (Framing{0.25, 0, 2}));
    EXPECT_TRUE(minus->isEnabled());
    QTest::mouseClick(minus, Qt::LeftButton);
    EXPECT_EQ(host.reports.back().second, (Framing{0.25, 0, 1.5}));
    // From 1.5, five clicks reach the limit of 4. The button is then disabled and the other three
    // clicks do nothing.
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(host.reports.back().second.zoom, 4);
    EXPECT_FALSE(plus->isEnabled());
    EXPECT_DOUBLE_EQ(host.bar.findChild<QSlider*>()->value(), 300);
}

// Where the bar is narrow (Edit's preview in a window 1280 wide) the lane's
// controls take a row of their own rather than cut the hint; where there is room
// (1920 wide) they sit beside it.
TEST(CropBarTest, TheHintShowsWholeAtEveryWidth) {
    CropBarHost host;
    QLabel* hint = nullptr; // the one label whose tooltip holds its whole text
    for (auto* label : host.bar.findChildren<QLabel*>())
        if (!label->toolTip().isEmpty()) hint = label;
    ASSERT_TRUE(hint);
    const auto* slider = host.bar.findChild<QSlider*>();
    for (int width : {700, 1340}) {
        host.bar.resize(width, host.bar.sizeHint().height());
        // A resize may only post a layout request. The events are delivered first, then the wait
        // goes on until the layout has the new width, or the positions read below could be those
        // of the old one.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.bar.layout()->geometry().width() == width; }));
        EXPECT_EQ(hint->text(), hint->toolTip()) << width;
        // On the same row the two centres are at nearly the same height. The slider's centre is
        // mapped to the bar because it may sit in a nested widget, while the hint's geometry is
        // relative to its own parent.
        const bool beside = std::abs(slider->mapTo(&host.bar, slider->rect().center()).y() -
                                     hint->geometry().center().y()) < 4;
        EXPECT_EQ(beside, width > 1000) << width;
    }
}

// Two lanes with long names in a narrow bar: each name ends in "…" and shows
// whole inside the bar.
TEST(CropBarTest, LongLaneNamesAreShortenedToTheBar) {
    QWidget window;
    window.resize(900, 200);
    // Declared after the window so that it is destroyed first; a parent destroyed earlier would
    // try to delete this stack object.
    CropBar bar([](int, const Framing&) {}, [] {}, &window);
    bar.setGeometry(0, 0, 900, 120);
    window.show();
    const QString name = QStringLiteral("Þórðarson de la Fontaine-Montgomery of the Long Valley Road");
    std::vector<CropLane> lanes{lane(1, {0, 0, 640, 720}), lane(2, {640, 0, 640, 720})};
    for (CropLane& l : lanes)
        l.title = name;
    bar.setLanes(lanes);
    QCoreApplication::sendPostedEvents();
    std::vector<const QLabel*> titles;
    // Shortening cuts the end of a name, so its first three letters still find the label.
    for (const QLabel* label : bar.findChildren<QLabel*>())
        if (label->text().startsWith(name.left(3))) titles.push_back(label);
    ASSERT_EQ(titles.size(), 2u);
    for (const QLabel* title : titles) {
        EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
        // The ellipsis alone does not prove a fit: the shortened text must also be no wider than
        // the label's contents.
        EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());
        const QRect placed(title->mapTo(&bar, QPoint(0, 0)), title->size());
        EXPECT_TRUE(bar.rect().contains(placed)) << placed.x() << " + " << placed.width();
    }
}

TEST(CropOverlayTest, PinchesHoldZoomBetweenOneAndFour) {
    // The pinch factor multiplies the zoom and the result is held in range: 1 × 10 becomes 4, and
    // 2 × 0.1 becomes 1. The position is unchanged.
    EXPECT_EQ(CropOverlay::pinched({0.3, -0.2, 1}, 10), (Framing{0.3, -0.2, 4}));
    EXPECT_EQ(CropOverlay::pinched({0, 0, 2}, 0.1), (Framing{0, 0, 1}));
    std::vector<Framing> reports;
    CropOverlay overlay([&](int, const Framing& f) { reports.push_back(f); });
    overlay.resize(640, 360);
    overlay.setLanes({1280, 720}, {lane(1, {0, 0, 1280, 720}, {0.5, 0, 1})});
    // One wheel notch, 120 units, with Ctrl held acts as a pinch by 1.1.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&overlay, &wheel);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_DOUBLE_EQ(reports[0].zoom, 1.1);
    EXPECT_DOUBLE_EQ(reports[0].x, 0.5);
}

// Three slot zones across and down a 1200 × 600 area; the speedometer sits bottom left.
class WidgetDropTest : public testing::Test {
  protected:
    void SetUp() override {
        overlay =
            std::make_unique<WidgetLayoutOverlay>([this](const OverlayConfig& c) { reports.push_back(c); });
        overlay->resize(600, 300); // half scale
        config.widgets = {WidgetKind::speedometer, WidgetKind::timer};
        overlay->setInputs(
            {1200, 600}, {0, 0, 1200, 600},
            {{WidgetKind::speedometer, {40, 440, 200, 120}}, {WidgetKind::timer, {960, 40, 200, 80}}},
            config);
    }
    std::unique_ptr<WidgetLayoutOverlay> overlay;
    OverlayConfig config;
    std::vector<OverlayConfig> reports;
};

TEST_F(WidgetDropTest, DroppedInTheTopRightZoneTheSpeedometerMovesThere) {
    const QPoint start(70, 250); // the speedometer's box, in view points
    QTest::mousePress(overlay.get(), Qt::LeftButton, {}, start);
    // In output pixels this is (1040, 80), in the right third (from 800) and the top third (to
    // 200). The timer's box is there too and does not prevent the drop.
    QTest::mouseMove(overlay.get(), QPoint(520, 40), 0);
    EXPECT_EQ(overlay->target(), WidgetSlot::topRight);
    QTest::mouseRelease(overlay.get(), Qt::LeftButton, {}, QPoint(520, 40));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].slot(WidgetKind::speedometer), WidgetSlot::topRight);
    EXPECT_TRUE(overlay->isWaiting()); // until the new placements arrive
    // The host's answer: the configuration just reported, with the speedometer's box now below the
    // timer's. Setting it ends the wait.
    overlay->setInputs({1200, 600}, {0, 0, 1200, 600}, {{WidgetKind::speedometer, {960, 140, 200, 120}}},
                       reports[0]);
    EXPECT_FALSE(overlay->isWaiting());
}

TEST_F(WidgetDropTest, ReleasingWhereItStartedReportsNothing) {
    QTest::mousePress(overlay.get(), Qt::LeftButton, {}, QPoint(70, 250));
    // The short move ends in the bottom left zone, where the speedometer already is, so there is
    // no change to report or wait for.
    QTest::mouseMove(overlay.get(), QPoint(75, 252), 0);
    QTest::mouseRelease(overlay.get(), Qt::LeftButton, {}, QPoint(75, 252));
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(overlay->dragging().has_value());
    EXPECT_FALSE(overlay->isWaiting());
}

// A tilt of 0.4 is left alone while 0.5 is corrected, with its sign kept. Results are rounded to
// tenths, 2.25 up to 2.3, and an absent or NaN tilt gives 0, so no NaN gets into the clip's
// settings.
TEST(ClipAutoAdjustTest, StraightenFromTheMountTilt) {
    struct Case {
        std::optional<double> tilt;
        double straighten;
    };
    for (const Case& c : {Case{0.4, 0}, Case{-0.5, -0.5}, Case{2.25, 2.3}, Case{-3.26, -3.3},
                          Case{std::nullopt, 0}, Case{NAN, 0}}) {
        EXPECT_DOUBLE_EQ(straightenFromTilt(c.tilt), c.straighten);
    }
}

} // namespace
} // namespace vexa::app
