// The Engine tab's texts, working-copy edits and gear chart geometry, without widgets.
#include "app/Engine/EnginePanelTexts.h"

#include "app/Engine/EngineTuningEdits.h"
#include "app/Engine/GearChart.h"
#include "app/support/QtPrinting.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa;
using namespace vexa::app;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

GearLine line(double rpmPerMps, std::optional<int64_t> gear = std::nullopt, bool predicted = false,
              std::optional<double> offset = std::nullopt) {
    GearLine line;
    line.rpmPerMps = rpmPerMps;
    line.gear = gear;
    line.predicted = predicted;
    line.offset = offset;
    return line;
}

TEST(EnginePanelTexts, PercentsRoundHalvesAwayAndTheRestIsNeverNegative) {
    EXPECT_EQ(EnginePanelTexts::pct(0.125), QStringLiteral("13%"));
    EXPECT_EQ(EnginePanelTexts::pct(0.29), QStringLiteral("29%"));
    EXPECT_EQ(EnginePanelTexts::pct(nan), QStringLiteral("—%"));
    EngineAnalysis::Summary summary;
    summary.heard = 0.7;
    summary.filled = 0.35;
    EXPECT_EQ(EnginePanelTexts::summary(summary),
              QStringLiteral("Heard 70% · from gear 35% · no reading 0%"));
    EXPECT_EQ(EnginePanelTexts::evidenceProgress(0.425),
              QStringLiteral("Reading the sound so it can be tuned… 43%"));
}

TEST(EnginePanelTexts, GearRowsNameRateAndOffset) {
    EngineAnalysis reading;
    reading.lines = {line(300, 2), line(200)};
    EXPECT_EQ(EnginePanelTexts::gearName(reading, 0), QStringLiteral("2nd"));
    EXPECT_EQ(EnginePanelTexts::gearName(reading, 1), QStringLiteral("Gear 2"));
    EXPECT_EQ(EnginePanelTexts::gearRate(line(20), UnitSystem::imperial), QStringLiteral("9 rpm per mph"));
    EXPECT_EQ(EnginePanelTexts::gearRate(line(20), UnitSystem::metric), QStringLiteral("6 rpm per km/h"));
    EXPECT_EQ(EnginePanelTexts::gearRate(line(inf), UnitSystem::metric), QStringLiteral("— rpm per km/h"));
    const struct {
        GearLine line;
        const char* text;
    } offsets[] = {{line(1, 1, true, -0.5), "from gearing"},
                   {line(1, 1, false, -0.03), "-3%"},
                   {line(1, 1, false, 0.0), "+0%"},
                   {line(1, 1, false, std::nullopt), ""},
                   {line(1, 1, false, nan), ""}};
    for (const auto& c : offsets)
        EXPECT_EQ(EnginePanelTexts::gearOffset(c.line), QString::fromUtf8(c.text)) << c.text;
}

TEST(EnginePanelTexts, RpmAndPercentsAreWrittenInTheRidersLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EngineTuning tuning;
    tuning.pins.push_back({UUID::random(), 83.45, 12345.6});
    EXPECT_EQ(EnginePanelTexts::fixRows(tuning, true)[0].text, QStringLiteral("1:23.4 · 12.345 rpm"));
    EXPECT_EQ(EnginePanelTexts::gearRate(line(10000), UnitSystem::imperial),
              QStringLiteral("4.470 rpm per mph"));
    EXPECT_EQ(EnginePanelTexts::pct(12.5), QStringLiteral("1.250%"));
    QLocale::setDefault(before);
}

TEST(EnginePanelTexts, FixRowsListPinsBeforeSpansByTime) {
    EngineTuning tuning;
    tuning.spans.push_back(EngineTuning::Span::make(10, 20.5, std::nullopt));
    tuning.spans.push_back(EngineTuning::Span::make(5, 12.25, 2));
    tuning.pins.push_back({UUID::random(), 83.45, 4500});
    tuning.pins.push_back({UUID::random(), 10, 4321.7});
    tuning.pins.push_back({UUID::random(), nan, inf});
    const auto rows = EnginePanelTexts::fixRows(tuning, true);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].text, QStringLiteral("0:05.0–0:12.2 · 2nd gear"));
    EXPECT_EQ(rows[0].symbol, QStringLiteral("gearshape"));
    EXPECT_EQ(rows[1].text, QStringLiteral("0:10.0 · 4,321 rpm"));
    EXPECT_EQ(rows[1].symbol, QStringLiteral("pin"));
    EXPECT_EQ(rows[2].text, QStringLiteral("0:10.0–0:20.5 · no engine"));
    EXPECT_EQ(rows[2].symbol, QStringLiteral("speaker.slash"));
    EXPECT_EQ(rows[3].text, QStringLiteral("1:23.4 · 4,500 rpm"));
    EXPECT_EQ(rows[4].text, QStringLiteral("0:00.0 · — rpm"));
    EXPECT_EQ(EnginePanelTexts::fixRows(tuning, false)[0].text, QStringLiteral("0:05.0–0:12.2 · gear 2"));
}

TEST(EnginePanelTexts, RPMFieldsReadTheLocaleWithoutGrouping) {
    const QLocale german(QLocale::German, QLocale::Germany), english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(EnginePanelTexts::number(12000, german), QStringLiteral("12000"));
    EXPECT_EQ(EnginePanelTexts::number(4321.7, german), QStringLiteral("4321,7"));
    EXPECT_EQ(EnginePanelTexts::readNumber(QStringLiteral("4321,7"), german), 4321.7);
    EXPECT_EQ(EnginePanelTexts::readNumber(QStringLiteral(" 4321.7 "), english), 4321.7);
    EXPECT_EQ(EnginePanelTexts::readNumber(QStringLiteral("4,321"), english), std::nullopt);
    EXPECT_EQ(EnginePanelTexts::readNumber(QStringLiteral("fast"), english), std::nullopt);
}

TEST(EngineTuningEdits, HiddenLinesMatchWithinTwoPercent) {
    EXPECT_TRUE(EngineTuningEdits::isHidden({100}, 101.9));
    EXPECT_FALSE(EngineTuningEdits::isHidden({100}, 102.1));
    EXPECT_FALSE(EngineTuningEdits::isHidden({}, 100));
    EXPECT_FALSE(EngineTuningEdits::isHidden({0, -1, nan}, 100));
    EngineTuning tuning;
    tuning.hiddenLines = {100, 50, 102.5, 101};
    EngineTuningEdits::setHidden(tuning, 101.9, false);
    EXPECT_EQ(tuning.hiddenLines, (std::vector<double>{50}));
    EngineTuningEdits::setHidden(tuning, 101.9, true);
    EXPECT_EQ(tuning.hiddenLines, (std::vector<double>{50, 101.9}));
}

TEST(EngineTuningEdits, RangeKeepsTheMaximumAboveTwiceTheIdle) {
    EngineProfile bike;
    bike.idleRPM = 1500;
    bike.maxRPM = 12000;
    using enum EngineTuningEdits::RangeEnd;
    EXPECT_EQ(EngineTuningEdits::withRange(bike, idle, 7000), std::nullopt);
    EXPECT_EQ(EngineTuningEdits::withRange(bike, max, 3000), std::nullopt);
    ASSERT_TRUE(EngineTuningEdits::withRange(bike, max, 3001));
    EXPECT_EQ(EngineTuningEdits::withRange(bike, max, 3001)->maxRPM, 3001);
    for (double bad : {0.0, -5.0, inf, nan, 100001.0})
        EXPECT_EQ(EngineTuningEdits::withRange(bike, max, bad), std::nullopt) << bad;
    EXPECT_TRUE(EngineTuningEdits::withRange(bike, max, 100000));
}

TEST(EngineTuningEdits, RestoringKeepsFixesAndTakesTheSavedRange) {
    EngineTuning tuning;
    tuning.smoothing = 0.9;
    tuning.fillFromGears = false;
    tuning.pins.push_back({UUID::random(), 3, 4000});
    tuning.hiddenLines = {120};
    const EngineTuning restored = EngineTuningEdits::restoredSettings(tuning);
    EXPECT_TRUE(restored.hasDefaultSettings());
    EXPECT_EQ(restored.pins, tuning.pins);
    EXPECT_EQ(restored.hiddenLines, tuning.hiddenLines);

    EngineProfile saved;
    saved.id = UUID::random();
    saved.idleRPM = 1500;
    saved.maxRPM = 11000;
    EngineProfile working = saved;
    working.name = "renamed";
    working.idleRPM = 2000;
    working.maxRPM = 9000;
    const EngineProfile back = EngineTuningEdits::restoredRange(working, {saved});
    EXPECT_EQ(back.maxRPM, 11000);
    EXPECT_EQ(back.idleRPM, 1500);
    EXPECT_EQ(back.name, "renamed");
    EXPECT_EQ(EngineTuningEdits::restoredRange(working, {}), working);
}

TEST(EngineTuningEdits, PinStartsAtTheReadingElseHalfTheMaximum) {
    EngineProfile bike;
    bike.maxRPM = 11000;
    EXPECT_EQ(EngineTuningEdits::pinDefault(std::nullopt, std::nullopt), 4000);
    EXPECT_EQ(EngineTuningEdits::pinDefault(std::nullopt, bike), 5500);
    bike.maxRPM = 12345;
    EXPECT_EQ(EngineTuningEdits::pinDefault(std::nullopt, bike), 6173);
    EXPECT_EQ(EngineTuningEdits::pinDefault(4321, bike), 4321);
    bike.maxRPM = inf;
    EXPECT_EQ(EngineTuningEdits::pinDefault(std::nullopt, bike), 4000);
    EXPECT_FALSE(EngineTuningEdits::canPin(299.9));
    EXPECT_TRUE(EngineTuningEdits::canPin(300));
    EXPECT_TRUE(EngineTuningEdits::canPin(4321.7));
    EXPECT_FALSE(EngineTuningEdits::canPin(inf));
    EXPECT_FALSE(EngineTuningEdits::canPin(nan));
}

TEST(EngineTuningEdits, InOutMustLeaveOutMoreThanASecond) {
    EXPECT_FALSE(EngineTuningEdits::hasInOut(0.4, 59.5, 60));
    EXPECT_TRUE(EngineTuningEdits::hasInOut(0.4, 59.3, 60));
    EXPECT_FALSE(EngineTuningEdits::hasInOut(0, nan, 60));
}

// Frames at 10 per second with the given speeds (tenths of m/s) and RPM.
EngineAnalysis chartReading(std::vector<int64_t> speed, int64_t rpm = 5000, double maxRPM = 12000) {
    EngineAnalysis reading;
    reading.profile.maxRPM = maxRPM;
    reading.rate = 10;
    reading.speed = std::move(speed);
    reading.rpm.assign(reading.speed.size(), rpm);
    reading.source.assign(reading.speed.size(), 1);
    reading.lines = {line(300, std::nullopt, true), line(150)};
    return reading;
}

TEST(GearChart, SpeedCeilingRoundsUpToTensOfTheDisplayUnit) {
    const QSizeF size(300, 150);
    const auto none = GearChart::geometry(chartReading({-1, -1, -1, -1}), {}, UnitSystem::metric, size);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->speedCeiling, 10);
    EXPECT_TRUE(none->dots.empty());
    EXPECT_EQ(none->lines.size(), 2u);
    EXPECT_EQ(none->origin, QPointF(4, 146));
    EXPECT_EQ(GearChart::geometry(chartReading({253}), {}, UnitSystem::metric, size)->speedCeiling, 100);
    EXPECT_EQ(GearChart::geometry(chartReading({253}), {}, UnitSystem::metric, size)->speedLabel,
              QStringLiteral("100 km/h"));
    EXPECT_EQ(GearChart::geometry(chartReading({253}), {}, UnitSystem::imperial, size)->speedCeiling, 60);
    EXPECT_EQ(GearChart::geometry(chartReading({0}), {}, UnitSystem::metric, size)->speedCeiling, 10);
}

TEST(GearChart, RPMCeilingIsTheBikeOrTheHighestReading) {
    const QSizeF size(300, 150);
    EXPECT_EQ(GearChart::geometry(chartReading({100}, 13400), {}, UnitSystem::metric, size)->rpmLabel,
              QStringLiteral("13k rpm"));
    EXPECT_EQ(GearChart::geometry(chartReading({100}, 9000), {}, UnitSystem::metric, size)->rpmLabel,
              QStringLiteral("12k rpm"));
    // Without a positive ceiling there is nothing to scale by.
    EXPECT_FALSE(GearChart::geometry(chartReading({100}, 0, 0), {}, UnitSystem::metric, size));
    EXPECT_FALSE(GearChart::geometry(chartReading({100}, 0, -5), {}, UnitSystem::metric, size));
    EXPECT_FALSE(GearChart::geometry(chartReading({100}, 0, nan), {}, UnitSystem::metric, size));
}

TEST(GearChart, DotsForEveryThirdFrameMovingAtTwoMetresPerSecond) {
    EngineAnalysis reading = chartReading({19, 200, 200, 20, 200, 200, 300});
    reading.source = {1, 1, 1, 2, 1, 1}; // one short: the last frame was not heard
    const auto chart = GearChart::geometry(reading, {}, UnitSystem::metric, QSizeF(300, 150));
    ASSERT_EQ(chart->dots.size(), 2u);
    EXPECT_FALSE(chart->dots[0].heard);
    EXPECT_FALSE(chart->dots[1].heard);
    EXPECT_EQ(chart->dots[1].at.y(), 146 - 142 * 5000.0 / 12000);
    reading.source[3] = 1;
    EXPECT_TRUE(GearChart::geometry(reading, {}, UnitSystem::metric, QSizeF(300, 150))->dots[0].heard);
    // A speed series shorter than the RPM series ends the dots.
    reading.speed.resize(2);
    EXPECT_TRUE(GearChart::geometry(reading, {}, UnitSystem::metric, QSizeF(300, 150))->dots.empty());
}

TEST(GearChart, LinesRunToAnEdgeFadedWhenHidden) {
    EngineAnalysis reading = chartReading({300}); // 108 km/h: the ceiling is 110
    reading.lines = {line(600, 1, true), line(100), line(inf), line(-3)};
    const auto chart = GearChart::geometry(reading, {101.9}, UnitSystem::metric, QSizeF(300, 150));
    ASSERT_EQ(chart->lines.size(), 2u);
    EXPECT_TRUE(chart->lines[0].predicted);
    EXPECT_FALSE(chart->lines[0].hidden);
    EXPECT_EQ(chart->lines[0].end.y(), 4); // meets the top
    EXPECT_TRUE(chart->lines[1].hidden);
    EXPECT_EQ(chart->lines[1].gear, 2);
    EXPECT_EQ(chart->lines[1].end.x(), 296); // meets the right edge
    EXPECT_FALSE(
        GearChart::geometry(reading, {102.1}, UnitSystem::metric, QSizeF(300, 150))->lines[1].hidden);
}

TEST(GearChart, GearColoursRepeatEverySixGears) {
    EXPECT_EQ(GearChart::color(7), GearChart::color(1));
    EXPECT_EQ(GearChart::color(0), GearChart::color(1));
    EXPECT_EQ(GearChart::color(-9), GearChart::color(1));
    EXPECT_NE(GearChart::color(6), GearChart::color(1));
    EXPECT_EQ(GearChart::color(std::numeric_limits<int64_t>::max()), GearChart::color(1));
}

} // namespace
