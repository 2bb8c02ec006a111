// The geometry of the alignment charts and of the speed chart, and the speed
// chart's gestures.
#include "ActivityTestMedia.h"
#include "app/Activity/DetailChart.h"
#include "app/Activity/OverviewChart.h"
#include "app/Preview/SpeedChartView.h"

#include <QTest>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

TEST(DetailChartTest, GridStepsByLength) {
    struct Case {
        double duration;
        std::optional<double> step;
    };
    const Case cases[] = {{40, 5},
                          {100, 15},
                          {3 * 3600, 1200},
                          {0, 5},
                          {-1, std::nullopt},
                          {NAN, std::nullopt},
                          {INFINITY, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(DetailChart::gridStep(c.duration), c.step) << c.duration;
    EXPECT_EQ(DetailChart::gridTimes(40).size(), 9u);
    EXPECT_LE(DetailChart::gridTimes(1e30).size(), 4097u);
}

TEST(DetailChartTest, P98AndTheReferenceAtTheCameraSeconds) {
    std::vector<double> ten{9, 1, 2, 3, 4, 5, 6, 7, 8, 10};
    EXPECT_EQ(DetailChart::p98(ten), 10);
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred.push_back(i);
    EXPECT_EQ(DetailChart::p98(hundred), 99);
    EXPECT_EQ(DetailChart::p98({}), 0);

    ActivityAligner::Reference reference{10, {{0, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}}}};
    const auto read = DetailChart::referenceAtCamera(reference, 2, 9);
    EXPECT_DOUBLE_EQ(read[0], 25);    // 2 + 0 + 0.5
    EXPECT_TRUE(std::isnan(read[7])); // 9.5 needs second 10
    EXPECT_TRUE(std::isnan(DetailChart::referenceAtCamera(reference, -3, 1)[0]));
}

TEST(DetailChartTest, TurnsMirrorTheCameraWhenTheyCorrelateNegatively) {
    DetailChart::Inputs inputs;
    inputs.kind = ActivityAligner::MatchKind::turns;
    std::vector<double> camera;
    ActivityAligner::Reference reference{100, {{0, {}}}};
    for (int i = 0; i < 100; ++i) {
        const double v = std::sin(i / 4.0);
        camera.push_back(-v);
        reference.spans[0].values.push_back(v);
    }
    inputs.camera = camera;
    inputs.reference = reference;
    inputs.offset = -0.5; // camera second j reads reference second j
    inputs.duration = 100;
    const auto lines = DetailChart::lines(inputs, 100, 124);
    ASSERT_EQ(lines.camera.size(), 1u);
    ASSERT_FALSE(lines.reference.empty());
    // Mirrored, the camera's line lies on the reference's.
    EXPECT_NEAR(lines.camera[0][10].y(), lines.reference[0][10].y(), 1e-6);
    inputs.kind.reset();
    EXPECT_TRUE(DetailChart::lines(inputs, 100, 124).camera.empty());
}

TEST(OverviewChartTest, ProfileAndBars) {
    const auto activity = vexa::app::test::testActivity("ride", vexa::app::test::noon(), 600);
    const QPainterPath profile = OverviewChart::profile(*activity, 200, 54);
    EXPECT_FALSE(profile.isEmpty());
    EXPECT_TRUE(OverviewChart::profile(*activity, 1.5, 54).isEmpty());

    const auto bars = OverviewChart::bars(600, {{300, 60, true}, {0, 1, false}, {-60, 60, false}}, 600, 54);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_FALSE(bars[0].current);
    EXPECT_DOUBLE_EQ(bars[0].rect.width(), 4); // too short to see
    EXPECT_DOUBLE_EQ(bars[1].rect.x(), -60);   // not clamped
    EXPECT_TRUE(bars[2].current);              // on top
    EXPECT_DOUBLE_EQ(bars[2].rect.x(), 300);
}

struct ChartGestures : ::testing::Test {
    ChartGestures() {
        chart.resize(636, 110);
        chart.set({.samples = {},
                   .duration = 60,
                   .units = UnitSystem::metric,
                   .accent = Qt::cyan,
                   .clip = {0, 60},
                   .playhead = {},
                   .markers = {}});
        chart.onClip = [this](ClosedRange range) { clips.push_back(range); };
        chart.onSeek = [this](double t) { seeks.push_back(t); };
    }
    // x of time t: the plot starts 30 points in and is 600 wide.
    static int at(double t) { return static_cast<int>(30 + 600 * t / 60); }
    void drag(int from, int to) {
        QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(from, 50));
        QTest::mouseMove(&chart, QPoint(to, 50));
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(to, 50));
    }
    SpeedChartView chart;
    std::vector<ClosedRange> clips;
    std::vector<double> seeks;
};

TEST_F(ChartGestures, AWideDragSelectsEitherWayAndAClickSeeks) {
    drag(at(40), at(10));
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_NEAR(clips[0].lower, 10, 0.1);
    EXPECT_NEAR(clips[0].upper, 40, 0.1);
    drag(at(10), at(10) + 4); // 4 points is still a click
    EXPECT_EQ(clips.size(), 1u);
    ASSERT_EQ(seeks.size(), 1u);
    drag(at(10), at(11)); // exactly 1 s selects nothing and seeks
    EXPECT_EQ(clips.size(), 1u);
    EXPECT_EQ(seeks.size(), 2u);
    drag(at(50), 2000); // beyond the end: held at the duration
    EXPECT_DOUBLE_EQ(clips.back().upper, 60);
    EXPECT_FALSE(chart.dragSelection());
}

TEST_F(ChartGestures, WithoutASeekHandlerAClickDoesNothing) {
    chart.onSeek = {};
    drag(at(20), at(20));
    EXPECT_TRUE(clips.empty());
}

TEST(SpeedChartTest, TicksAreRoundAndSafe) {
    EXPECT_EQ(SpeedChartView::ticks(0, 60, 8), (std::vector<double>{0, 10, 20, 30, 40, 50, 60}));
    EXPECT_TRUE(SpeedChartView::ticks(0, NAN, 8).empty());
    EXPECT_TRUE(SpeedChartView::ticks(0, INFINITY, 8).empty());
    EXPECT_LE(SpeedChartView::ticks(0, 1e300, 3).size(), 64u);
    EXPECT_EQ(SpeedChartView::timeTicks(3600, 8).size(), 7u); // every 10 minutes
    EXPECT_TRUE(SpeedChartView::timeTicks(NAN, 8).empty());
    EXPECT_TRUE(std::isnan(SpeedChartView::timeAt(10, QRectF(30, 0, 0, 10), 60)));
}

} // namespace
} // namespace vexa::app
