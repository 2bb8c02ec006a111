/*
 * Checks the texts, colours and widget lists that OverlayRenderer produces from rides built by
 * hand. Each test makes a straight ride with northSeries, wraps it in a lane with laneFor, adds
 * linked data or an alignment where needed, and asks the renderer for a tile, the gap panel or a
 * full render at one time. The ride has round numbers (10 m/s, 0.01 m of climb a second), so the
 * expected texts can be worked out by head. Tests that compare texts run under the EnglishLocale
 * fixture, because separators follow the process-wide ICU default locale.
 */
#include "Widgets/OverlayRenderer.h"

#include "Widgets/Paint.h"
#include "Widgets/Zones.h"
#include "platform/geo/Geo.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace vexa {
namespace {

// A ride north at 10 m/s for `duration` seconds.
std::shared_ptr<const TelemetrySeries> northSeries(double duration) {
    // One fix a second from 0 to `duration`, both ends included; the 1e-9 keeps the last one
    // should the sum fall a hair off. Latitude grows by 10 m worth of degrees per step and
    // altitude by 0.01 m, so the gradient is 0.01 / 10 = 0.1 %.
    Telemetry telemetry;
    for (double t = 0; t <= duration + 1e-9; t += 1)
        telemetry.gps.push_back(
            {t, 46 + 10 * t / geo::metresPerDegree, 7, 300 + t / 100, 10.0, std::nullopt, std::nullopt});
    return std::make_shared<const TelemetrySeries>(telemetry, duration);
}

// Builds a lane that plays the whole series from its start at normal speed. Passing {} for the
// items gives a lane that draws nothing by itself but still answers tileText.
LaneOverlay laneFor(std::shared_ptr<const TelemetrySeries> series, PlacedItems items) {
    LaneOverlay lane;
    // After this move the parameter is null, so the duration two lines down has to be read through
    // lane.series.
    lane.series = std::move(series);
    lane.timeMap = TimeMap::linear(0, lane.series->duration());
    lane.color = Paint::color(OverlayColor::orange());
    lane.gaugeMax = 80;
    lane.items = std::move(items);
    return lane;
}

// Switches the ICU default locale to en_US for one test and puts the old one back. The default is
// shared by the whole process, so leaving it changed would alter the texts of tests that run
// later.
class EnglishLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        // ICU calls do nothing when handed a status that already holds an error, so it must start
        // at U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }
    // Read when the fixture object is built, which is before SetUp runs, so it holds the locale
    // from before the switch.
    icu::Locale previous_ = icu::Locale::getDefault();
};

using OverlayRendererTexts = EnglishLocale;

TEST_F(OverlayRendererTexts, OdometerAverageAndTimer) {
    OverlayConfig config;
    config.units = UnitSystem::metric;
    // Long enough to reach 100 km: 10000 s at 10 m/s.
    const auto series = northSeries(10000);
    const OverlayRenderer renderer(config, {laneFor(series, {})});
    // This reference points into the renderer, so the renderer must outlive it.
    const auto& lane = renderer.lanes()[0];
    // 9999 s at 10 m/s is 99.99 km. One second later the distance reaches 100 km and the text
    // drops to one decimal, which keeps it about as wide as before.
    EXPECT_EQ(renderer.tileText(lane, WidgetKind::odometer, 9999)->value, "99.99");
    EXPECT_EQ(renderer.tileText(lane, WidgetKind::odometer, 10000)->value, "100.0");
    EXPECT_EQ(renderer.tileText(lane, WidgetKind::odometer, 10000)->unit, "KM");
    // Half a second into the ride the average still reads zero rather than 36; by 100 s it is 10
    // m/s × 3.6 = 36.0 km/h.
    EXPECT_EQ(renderer.tileText(lane, WidgetKind::averageSpeed, 0.5)->value, "0.0");
    EXPECT_EQ(renderer.tileText(lane, WidgetKind::averageSpeed, 100)->value, "36.0");
    // 75.25 s is one minute and 15.25 s, shown with a single decimal as 15.2.
    EXPECT_EQ(renderer.tileText(lane, WidgetKind::timer, 75.25)->value, "1:15.2");
    // The speedometer is a dial and has no tile text, so the result is empty. Callers that may
    // pass such a kind have to test it before reading a field.
    EXPECT_FALSE(renderer.tileText(lane, WidgetKind::speedometer, 10));
}

TEST_F(OverlayRendererTexts, ActivityZonesAndEngine) {
    Activity activity("ride", Date{});
    // The samples are unevenly spaced, and time 10 falls between two of them, so the power there
    // has to be made from the values at 9 and 11: (150 + 250) / 2 = 200.
    activity.times = {0, 9, 11, 30};
    // Latitude, longitude and each channel run parallel to `times`, one entry per sample, so a
    // value that was not recorded is filled with Activity::missing instead of being dropped.
    activity.lat = std::vector<double>(4, Activity::missing);
    activity.lon = std::vector<double>(4, Activity::missing);
    activity.channels[ActivityMetric::power] = {Activity::missing, 150, 250, Activity::missing};
    OverlayConfig config;
    config.ftp = 250;
    LaneOverlay lane = laneFor(northSeries(60), {});
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(activity);
    lane.extras = std::make_shared<const RideExtras>(std::move(extras));
    const OverlayRenderer renderer(config, {lane});
    const auto power = renderer.tileText(renderer.lanes()[0], WidgetKind::power, 10);
    EXPECT_EQ(power->value, "200") << "mean of the neighbours a second either side";
    // 200 W against an FTP of 250 is 80 %, which is zone 3. The zone shows both in the label and
    // in the tile's colour.
    EXPECT_EQ(power->label, "Power \u00B7 Z3");
    EXPECT_EQ(power->color, Paint::color(Zones::power(200, 250).color));

    // With an activity but no RPM from it or from an engine analysis, the tile is still there and
    // shows dashes. It is not dim, since dimming belongs to a value that is shown.
    const auto rpm = renderer.tileText(renderer.lanes()[0], WidgetKind::rpm, 10);
    EXPECT_EQ(rpm->value, "--");
    EXPECT_FALSE(rpm->dim);

    EngineAnalysis engine;
    // 600 values at 10 a second cover the 60 s of the ride, so time 10 reads index 100.
    engine.rate = 10;
    engine.rpm.assign(600, 4537);
    // With this source value throughout, the tile comes out dim, unlike the tile without any
    // engine data above.
    engine.source.assign(600, 2);
    LaneOverlay engineLane = laneFor(northSeries(60), {});
    RideExtras withEngineExtras;
    withEngineExtras.engine = engine;
    engineLane.extras = std::make_shared<const RideExtras>(std::move(withEngineExtras));
    const OverlayRenderer withEngine(config, {engineLane});
    const auto filled = withEngine.tileText(withEngine.lanes()[0], WidgetKind::rpm, 10);
    // RPM is shown in steps of 50: 4537 / 50 is 90.74, which rounds to 91 steps, or 4,550.
    EXPECT_EQ(filled->value, "4,550");
    EXPECT_TRUE(filled->dim);
    // The dial's top goes up to the next full thousand, so 12400 gives 13000 and 600 gives 1000.
    // It stops at 30000, so a wild reading can't stretch the scale without end.
    EXPECT_EQ(OverlayRenderer::tachometerScale(12400), 13000);
    EXPECT_EQ(OverlayRenderer::tachometerScale(600), 1000);
    EXPECT_EQ(OverlayRenderer::tachometerScale(1e12), 30000);
    EXPECT_EQ(OverlayRenderer::grouped(12500), "12,500");
    // A number that is not finite, or far too large to print as a grouped integer, gives dashes
    // instead of digits.
    EXPECT_EQ(OverlayRenderer::grouped(NAN), "--");
    EXPECT_EQ(OverlayRenderer::grouped(1e300), "--");
}

// The ride's GPS climbs 0.1 %; the linked activity, 30 s long, stands for its
// first 10 s (no gradient there) and then reads 2 %.
TEST_F(OverlayRendererTexts, GradientFromTheActivityWhereItRecorded) {
    Activity activity("ride", Date{});
    std::vector<double> times;
    // One sample a second from 0 to 30, which makes 31 entries; the vectors below use the same
    // count, and an index equals its time in seconds.
    for (int i = 0; i <= 30; ++i)
        times.push_back(i);
    activity.times = times;
    activity.lat = std::vector<double>(31, Activity::missing);
    activity.lon = std::vector<double>(31, Activity::missing);
    std::vector<double> grade(31, 2.0);
    // Indexes 0 to 9 have no gradient, 10 to 24 read 2 %, and 25 to 30 read -0.04 %. The last
    // group rounds to zero at one decimal, where plain formatting would print "-0.0".
    std::fill(grade.begin(), grade.begin() + 10, Activity::missing);
    std::fill(grade.begin() + 25, grade.end(), -0.04); // flat road reads no minus
    activity.channels[ActivityMetric::grade] = grade;

    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(activity);
    LaneOverlay linked = laneFor(northSeries(60), {});
    linked.extras = std::make_shared<const RideExtras>(std::move(extras));
    // Lane 0 has the linked activity and lane 1 the same GPS without it, so the second shows what
    // GPS alone gives.
    const OverlayRenderer renderer(OverlayConfig(), {linked, laneFor(northSeries(60), {})});
    struct Case {
        std::size_t lane;
        double time;
        std::string value;
    };
    // At 5 s lane 0 shows dashes although its GPS could give 0.1: while the activity is running,
    // its gap is not filled from GPS. At 50 s the activity has ended, at 30 s, and the GPS value
    // takes over. Lane 1 reads 0.1 at 5 s because it has no activity.
    for (const Case& c :
         {Case{0, 5, "--"}, Case{0, 20, "2.0"}, Case{0, 27, "0.0"}, Case{0, 50, "0.1"}, Case{1, 5, "0.1"}})
        EXPECT_EQ(renderer.tileText(renderer.lanes()[c.lane], WidgetKind::gradient, c.time)->value, c.value)
            << c.lane << " at " << c.time;
}

TEST_F(OverlayRendererTexts, GapPanel) {
    OverlayConfig config;
    const auto series = northSeries(200);
    std::vector<LaneOverlay> lanes = {laneFor(series, {}), laneFor(series, {})};
    lanes[1].color = Paint::color(OverlayColor::cyan());
    // Two lanes but no alignment between them: there is nothing to compare, so the panel keeps a
    // neutral title and dashes.
    const OverlayRenderer none(config, lanes);
    EXPECT_EQ(none.gapText(10).label, "GAP");
    EXPECT_EQ(none.gapText(10).value, "--");

    // Builds a renderer whose two marks differ by the same `shift` at both ends, so the offset
    // between the rides is constant and the gap at 10 s equals it in size. The lanes have no
    // items, which leaves the gap panel as the one thing to draw.
    auto aligned = [&](double shift) {
        RideAlignment alignment;
        alignment.method = RideAlignment::Method::manual;
        alignment.marks = {SyncMark(0, shift), SyncMark(100, 100 + shift)};
        return OverlayRenderer(config, lanes, {{WidgetKind::gap, {0, 0, 300, 96}}}, nullptr, alignment,
                               {"Anna", "Ben"});
    };
    // A gap of 0.04 s is too small to name a leader, yet the value still shows it with two
    // decimals.
    EXPECT_EQ(aligned(0.04).gapText(10).label, "EVEN");
    EXPECT_EQ(aligned(0.04).gapText(10).value, "+0.04 s");
    // A negative shift puts the second rider ahead. The title says who leads and the value keeps a
    // plus sign, so -1.5 reads "+1.50 s", in the leader's lane colour. A shift of 3 names the
    // first rider instead.
    const auto behind = aligned(-1.5).gapText(10);
    EXPECT_EQ(behind.label, "BEN AHEAD");
    EXPECT_EQ(behind.value, "+1.50 s");
    EXPECT_EQ(behind.color, Paint::color(OverlayColor::cyan()));
    EXPECT_EQ(aligned(3).gapText(10).label, "ANNA AHEAD");
    EXPECT_EQ(aligned(-1.5).render(10).size(), 1u);
}

// A long name gives way in the gap panel's title: the title's ink stays off the
// panel's ends, where the whole name ran past both of them.
TEST_F(OverlayRendererTexts, ALongNameInTheGapPanelIsShortened) {
    const auto series = northSeries(200);
    std::vector<LaneOverlay> lanes = {laneFor(series, {}), laneFor(series, {})};
    lanes[1].color = Paint::color(OverlayColor::cyan());
    RideAlignment alignment;
    alignment.method = RideAlignment::Method::manual;
    // The same -1.5 s shift as in GapPanel, so the second rider leads and the long name is the one
    // that goes into the title.
    alignment.marks = {SyncMark(0, -1.5), SyncMark(100, 98.5)};
    const int w = 300, h = 96;
    const OverlayRenderer renderer(OverlayConfig(), lanes, {{WidgetKind::gap, {0, 0, w, h}}}, nullptr,
                                   alignment,
                                   {"Anna", "Þórðarson de la Fontaine-Montgomery-Wolfeschlegelstein"});
    const auto widgets = renderer.render(10);
    // An assertion that stops the test, because the next line reads the first widget.
    ASSERT_EQ(widgets.size(), 1u);
    const image::Image& panel = *widgets[0].image;
    // B's cyan: the title's colour, and nothing else in the panel.
    const auto titleInk = [&](int x, int y) {
        const uint8_t* p = panel.row(y) + 4 * x; // premultiplied B, G, R, A
        return p[1] > p[2] + 60 && p[0] > p[2] + 60;
    };
    // With h = 96 the integer division h / 10 gives 9, so the ends are columns 0 to 8 and 291 to
    // 299. Counting the ink inside as well keeps the test from passing when no title is drawn.
    int inside = 0, atTheEnds = 0;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x)
            if (titleInk(x, y)) ++(x < h / 10 || x >= w - h / 10 ? atTheEnds : inside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(atTheEnds, 0);
}

// A fitted line keeps its tail whole and as much of its head as leaves room for "…".
TEST(TextKit, AFittedLineShortensItsHeadAndKeepsItsTail) {
    const std::string name = "ÞÓRÐARSON DE LA FONTAINE", tail = " AHEAD", shortened = "\u2026 AHEAD";
    // `whole` is the exact width of the uncut line. A line given just that width must come back
    // unchanged, so the limit counts as fitting.
    const double size = 16, whole = TextKit::line(name + tail, size).width();
    EXPECT_EQ(TextKit::fitted(name, tail, whole, size), name + tail);
    // One unit too narrow, half the width, and just enough for the ellipsis and tail. In the last
    // case the head may shrink to nothing, and an empty head still passes as a prefix of the name.
    for (double width : {whole - 1, whole / 2, TextKit::line(shortened, size).width()}) {
        SCOPED_TRACE(width);
        const std::string fitted = TextKit::fitted(name, tail, width, size);
        EXPECT_LE(TextKit::line(fitted, size).width(), width);
        // Stops here on a mismatch, since the subtraction of sizes in the next line wraps round if
        // the fitted text is shorter than the ending.
        ASSERT_TRUE(fitted.ends_with(shortened)) << fitted;
        EXPECT_TRUE(name.starts_with(fitted.substr(0, fitted.size() - shortened.size()))) << fitted;
    }
    // Without this check, a version that always threw the whole name away would pass the loop
    // above.
    EXPECT_NE(TextKit::fitted(name, tail, whole - 1, size), shortened); // more than the tail fits
}

TEST(OverlayRenderer, WidgetsWithoutDataAreLeftOut) {
    // No lanes at all is allowed and gives an empty list.
    EXPECT_TRUE(OverlayRenderer(OverlayConfig(), {}).render(0).empty());
    const PlacedItems items = {
        {WidgetKind::speedometer, {0, 0, 290, 290}},   {WidgetKind::odometer, {0, 300, 290, 88}},
        {WidgetKind::averageSpeed, {0, 400, 290, 88}}, {WidgetKind::timer, {0, 500, 290, 88}},
        {WidgetKind::tachometer, {300, 0, 290, 290}},  {WidgetKind::gear, {300, 300, 132, 132}},
        {WidgetKind::rpm, {300, 500, 290, 88}},        {WidgetKind::elevation, {600, 0, 290, 112}},
        {WidgetKind::label, {600, 200, 100, 54}}};
    // No fixes but a length of 60 s, so the clock still runs while speed and distance have nothing
    // to show.
    const auto noGPS = std::make_shared<const TelemetrySeries>(Telemetry{}, 60);
    const OverlayRenderer blind(OverlayConfig(), {laneFor(noGPS, items)});
    const auto drawn = blind.render(5);
    // Timer, gear (without a gear) and the RPM tile; no engine, profile or label.
    ASSERT_EQ(drawn.size(), 3u);
    // Widgets come back in the order of the items left after skipping, so the timer is first
    // although it is fourth in the list.
    EXPECT_EQ(drawn[0].rect, (image::Rect{0, 500, 290, 88}));
    for (const auto& widget : drawn) {
        // The picture has the size of its slot in whole pixels, so it can be laid over the frame
        // without scaling.
        EXPECT_EQ(widget.image->width(), static_cast<int>(widget.rect.width));
        EXPECT_EQ(widget.image->height(), static_cast<int>(widget.rect.height));
    }
    const OverlayRenderer seeing(OverlayConfig(), {laneFor(northSeries(60), items)});
    // GPS adds three widgets to the three above. A lane with the same GPS but no items draws
    // nothing, as the next check shows.
    EXPECT_EQ(seeing.render(5).size(), 6u);
    EXPECT_TRUE(OverlayRenderer(OverlayConfig(), {laneFor(northSeries(60), {})}).render(5).empty());
}

} // namespace
} // namespace vexa
