// The geometry of the alignment charts and of the speed chart, the speed
// chart's gestures, and that the pictures the charts keep follow their inputs.
#include "ActivityTestMedia.h"
#include "app/Activity/DetailChart.h"
#include "app/Activity/OverviewChart.h"
#include "app/Preview/SpeedChartView.h"

#include <QImage>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

// Checks the charts in two ways: through static geometry functions fed plain numbers, and through
// whole widgets driven by mouse events or rendered to images. The gesture tests share a fixture
// whose scale is ten points a second, so distances in points translate directly into times. The
// picture test draws a chart before and after a change, then compares it with a chart that got the
// change before its first drawing, so the builder functions must return an equal chart at each
// call. The last tests probe the speed chart's labels, ticks and time lookup.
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
    // Both ends count: 40 s in steps of 5 makes 8 intervals and 9 lines. A huge length must still
    // give a bounded list.
    EXPECT_EQ(DetailChart::gridTimes(40).size(), 9u);
    EXPECT_LE(DetailChart::gridTimes(1e30).size(), 4097u);
}

TEST(DetailChartTest, P98AndTheReferenceAtTheCameraSeconds) {
    // The input is out of order, so position says nothing about rank. Ten values are too few to
    // leave one out and give their maximum; of 1 to 100 the answer is 99, so one outlier in a
    // hundred doesn't set it.
    std::vector<double> ten{9, 1, 2, 3, 4, 5, 6, 7, 8, 10};
    EXPECT_EQ(DetailChart::p98(ten), 10);
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred.push_back(i);
    EXPECT_EQ(DetailChart::p98(hundred), 99);
    EXPECT_EQ(DetailChart::p98({}), 0);

    // One span from second 0 holds ten values. Camera second j reads the activity at offset + j +
    // 0.5, between two of them: with offset 2, second 0 reads 2.5, halfway from 20 to 30.
    ActivityAligner::Reference reference{10, {{0, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}}}};
    const auto read = DetailChart::referenceAtCamera(reference, 2, 9);
    EXPECT_DOUBLE_EQ(read[0], 25);    // 2 + 0 + 0.5
    EXPECT_TRUE(std::isnan(read[7])); // 9.5 needs second 10
    // An offset of -3 puts camera second 0 at -2.5, before the first value. It reads as NaN, not
    // as the nearest value.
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
    // This cancels the half second added by the reading, so no interpolation blurs the values and
    // the two lines can agree to 1e-6.
    inputs.offset = -0.5; // camera second j reads reference second j
    inputs.duration = 100;
    const auto lines = DetailChart::lines(inputs, 100, 124);
    ASSERT_EQ(lines.camera.size(), 1u);
    ASSERT_FALSE(lines.reference.empty());
    // Mirrored, the camera's line lies on the reference's.
    EXPECT_NEAR(lines.camera[0][10].y(), lines.reference[0][10].y(), 1e-6);
    // Without a kind of match no camera line is drawn, although the camera values are still there.
    inputs.kind.reset();
    EXPECT_TRUE(DetailChart::lines(inputs, 100, 124).camera.empty());
}

TEST(OverviewChartTest, ProfileAndBars) {
    const auto activity = vexa::app::test::testActivity("ride", vexa::app::test::noon(), 600);
    const QPainterPath profile = OverviewChart::profile(*activity, 200, 54);
    EXPECT_FALSE(profile.isEmpty());
    EXPECT_TRUE(OverviewChart::profile(*activity, 1.5, 54).isEmpty());

    // 600 s over 600 points is one point a second, so a bar's x and width are the clip's own
    // seconds. The current clip goes in first and comes out last, while the others keep their
    // order. The one-second clip would be 1 point wide and is widened to 4.
    const auto bars = OverviewChart::bars(600, {{300, 60, true}, {0, 1, false}, {-60, 60, false}}, 600, 54);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_FALSE(bars[0].current);
    EXPECT_DOUBLE_EQ(bars[0].rect.width(), 4); // too short to see
    EXPECT_DOUBLE_EQ(bars[1].rect.x(), -60);   // not clamped
    EXPECT_TRUE(bars[2].current);              // on top
    EXPECT_DOUBLE_EQ(bars[2].rect.x(), 300);
}

// Records what the chart's two callbacks report. Selections and seeks land in separate lists, so a
// test can tell which of the two a gesture caused and that it didn't cause both.
struct ChartGestures : ::testing::Test {
    ChartGestures() {
        // Of 636 points, 30 on the left and 6 on the right leave 600 for the plot. The helper at()
        // relies on this width and on the duration of 60 s, so they have to change together.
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
    // Runs from x 430 back to 130, so the ends must be put in order before the range is reported.
    // The tolerance of 0.1 s is one point.
    drag(at(40), at(10));
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_NEAR(clips[0].lower, 10, 0.1);
    EXPECT_NEAR(clips[0].upper, 40, 0.1);
    drag(at(10), at(10) + 4); // 4 points is still a click
    EXPECT_EQ(clips.size(), 1u);
    ASSERT_EQ(seeks.size(), 1u);
    // Ten points is wider than the click above, yet a range of 1 s is still too short to select,
    // so the gesture falls back to a second seek.
    drag(at(10), at(11)); // exactly 1 s selects nothing and seeks
    EXPECT_EQ(clips.size(), 1u);
    EXPECT_EQ(seeks.size(), 2u);
    // Without the limit, x 2000 would read as (2000 - 30) / 10 = 197 s.
    drag(at(50), 2000); // beyond the end: held at the duration
    EXPECT_DOUBLE_EQ(clips.back().upper, 60);
    EXPECT_FALSE(chart.dragSelection());
}

TEST_F(ChartGestures, WithoutASeekHandlerAClickDoesNothing) {
    // Calling an empty std::function throws, so the chart has to test the handler before a click
    // uses it.
    chart.onSeek = {};
    drag(at(20), at(20));
    EXPECT_TRUE(clips.empty());
}

// Renders without showing the widget. A new QImage holds undefined pixels, so it is filled first;
// otherwise two pictures of equal charts could differ where nothing is painted.
QImage picture(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

// Half a second apart, 1200 samples cover 600 s, the duration speedChart sets. Speeds swing
// between 5 and 11 times the scale, so another scale alters the values but not the times.
std::vector<SpeedSample> wavySpeeds(double scale) {
    std::vector<SpeedSample> samples;
    for (int64_t i = 0; i < 1200; ++i)
        samples.push_back({i, i * 0.5, scale * (8 + 3 * std::sin(i * 0.05)), i < 700 ? 1 : 2});
    return samples;
}

std::unique_ptr<QWidget> speedChart() {
    auto chart = std::make_unique<SpeedChartView>();
    chart->resize(640, 110);
    chart->set({.samples = wavySpeeds(1),
                .duration = 600,
                .units = UnitSystem::metric,
                .accent = Qt::cyan,
                .clip = {60, 300},
                .playhead = 100,
                .markers = {200}});
    return chart;
}

// Changes a copy of the inputs and passes it back through set, so the chart itself learns of the
// change. The cast holds only for widgets made by speedChart.
void changeSpeedChart(QWidget& widget, const std::function<void(SpeedChartView::Inputs&)>& change) {
    auto& chart = static_cast<SpeedChartView&>(widget);
    auto inputs = chart.inputs();
    change(inputs);
    chart.set(inputs);
}

std::unique_ptr<QWidget> overviewChart() {
    auto chart = std::make_unique<OverviewChart>();
    chart->resize(700, 54);
    chart->set(vexa::app::test::testActivity("ride", vexa::app::test::noon(), 3600), {{600, 300, true}});
    return chart;
}

// A reference with a burst of speed from second 200 to 210, which sets the scale where it shows.
DetailChart::Inputs detailInputs() {
    DetailChart::Inputs inputs;
    inputs.kind = ActivityAligner::MatchKind::speed;
    std::vector<double> camera;
    ActivityAligner::Reference reference{600, {{0, {}}}};
    // Ordinary speeds stay between 5 and 11, against 30 in the burst. The camera covers 100 s: at
    // offset 40 the window runs from 40 to 140 and misses the burst, at 150 it runs to 250 and
    // holds all ten seconds of it.
    for (int i = 0; i < 600; ++i) {
        reference.spans[0].values.push_back(i >= 200 && i < 210 ? 30 : 8 + 3 * std::sin(i / 9.0));
        if (i < 100) camera.push_back(8 + 3 * std::sin(i / 9.0));
    }
    inputs.camera = camera;
    inputs.reference = reference;
    inputs.duration = 100;
    return inputs;
}

std::unique_ptr<QWidget> detailChart() {
    auto chart = std::make_unique<DetailChart>();
    chart->resize(700, 140);
    chart->set(detailInputs());
    return chart;
}

void changeDetailChart(QWidget& widget, const std::function<void(DetailChart::Inputs&)>& change) {
    auto& chart = static_cast<DetailChart&>(widget);
    auto inputs = chart.inputs();
    change(inputs);
    chart.set(inputs);
}

TEST(ChartPictures, AChartThatDrewBeforeAChangeDrawsWhatANewOneDoes) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
        std::function<void(QWidget&)> change;
    };
    // The palette cases capture this by reference, so it has to outlive the list below.
    QPalette lighter;
    lighter.setColor(QPalette::PlaceholderText, Qt::yellow);
    lighter.setColor(QPalette::WindowText, Qt::red);
    const Case cases[] = {
        {"speeds", speedChart,
         [](QWidget& w) { changeSpeedChart(w, [](auto& in) { in.samples = wavySpeeds(1.5); }); }},
        {"units", speedChart,
         [](QWidget& w) { changeSpeedChart(w, [](auto& in) { in.units = UnitSystem::imperial; }); }},
        {"accent", speedChart,
         [](QWidget& w) { changeSpeedChart(w, [](auto& in) { in.accent = Qt::red; }); }},
        {"duration", speedChart,
         [](QWidget& w) { changeSpeedChart(w, [](auto& in) { in.duration = 900; }); }},
        {"clip and playhead", speedChart,
         [](QWidget& w) {
             changeSpeedChart(w, [](auto& in) {
                 in.clip = {120, 200};
                 in.playhead = 400;
             });
         }},
        {"speed chart size", speedChart, [](QWidget& w) { w.resize(500, 110); }},
        {"speed chart palette", speedChart, [&](QWidget& w) { w.setPalette(lighter); }},
        {"activity", overviewChart,
         [](QWidget& w) {
             static_cast<OverviewChart&>(w).set(
                 vexa::app::test::testActivity("other", vexa::app::test::noon(), 1800), {{600, 300, true}});
         }},
        {"clip bars", overviewChart,
         [](QWidget& w) {
             // The activity is built anew from the same arguments, so only the bar moves, from 600
             // to 900 s.
             auto& chart = static_cast<OverviewChart&>(w);
             chart.set(vexa::app::test::testActivity("ride", vexa::app::test::noon(), 3600),
                       {{900, 300, true}});
         }},
        {"overview size", overviewChart, [](QWidget& w) { w.resize(500, 54); }},
        {"overview palette", overviewChart, [&](QWidget& w) { w.setPalette(lighter); }},
        {"offset, same scale", detailChart,
         [](QWidget& w) { changeDetailChart(w, [](auto& in) { in.offset = 40; }); }},
        {"offset onto the burst: a new scale", detailChart,
         [](QWidget& w) { changeDetailChart(w, [](auto& in) { in.offset = 150; }); }},
        {"camera", detailChart,
         [](QWidget& w) {
             changeDetailChart(w, [](auto& in) {
                 for (double& v : *in.camera)
                     v *= 0.5;
             });
         }},
        {"clip length", detailChart,
         [](QWidget& w) { changeDetailChart(w, [](auto& in) { in.duration = 50; }); }},
        {"detail size", detailChart, [](QWidget& w) { w.resize(500, 140); }},
        {"detail palette", detailChart, [&](QWidget& w) { w.setPalette(lighter); }},
    };
    for (const Case& c : cases) {
        const auto drawn = c.make();
        const QImage before = picture(*drawn);
        c.change(*drawn);
        const QImage after = picture(*drawn);
        // Guards the comparison below, which a change without visible effect would pass without
        // testing anything. For the size cases it holds by itself, as images of different sizes
        // are never equal.
        EXPECT_FALSE(after == before) << c.what;
        // This chart gets the change before it has drawn, so it has no earlier picture to reuse. A
        // difference means the first chart still shows part of its old state.
        const auto fresh = c.make();
        c.change(*fresh);
        EXPECT_TRUE(after == picture(*fresh)) << c.what;
    }
}

// The unit is written over the plot, apart from the top speed's label at the left
// edge: nothing is drawn above that label.
TEST(SpeedChartTest, TheUnitStandsApartFromTheSpeedLabels) {
    const auto chart = speedChart();
    const QImage image = chart->grab().toImage();
    const QRectF plot = SpeedChartView::plotArea(chart->size());
    // The top left pixel's colour counts as background. In the top five rows, any other colour
    // left of the plot falls in the speed labels' column, and the rest is counted as the unit.
    const QColor ground = image.pixelColor(0, 0);
    int corner = 0, unit = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != ground) ++(x < plot.left() ? corner : unit);
    EXPECT_EQ(corner, 0);
    EXPECT_GT(unit, 0);
    EXPECT_TRUE(SpeedChartView::unitArea(chart->size()).left() >= plot.left());
}

TEST(SpeedChartTest, TicksAreRoundAndSafe) {
    // Dividing 60 by 8 would give steps of 7.5; the step used is a round 10, which makes seven
    // ticks with both ends included.
    EXPECT_EQ(SpeedChartView::ticks(0, 60, 8), (std::vector<double>{0, 10, 20, 30, 40, 50, 60}));
    EXPECT_TRUE(SpeedChartView::ticks(0, NAN, 8).empty());
    EXPECT_TRUE(SpeedChartView::ticks(0, INFINITY, 8).empty());
    EXPECT_LE(SpeedChartView::ticks(0, 1e300, 3).size(), 64u);
    EXPECT_EQ(SpeedChartView::timeTicks(3600, 8).size(), 7u); // every 10 minutes
    EXPECT_TRUE(SpeedChartView::timeTicks(NAN, 8).empty());
    // A plot without width has no scale to divide by, so the time is NaN and callers must be ready
    // for it.
    EXPECT_TRUE(std::isnan(SpeedChartView::timeAt(10, QRectF(30, 0, 0, 10), 60)));
}

} // namespace
} // namespace vexa::app
