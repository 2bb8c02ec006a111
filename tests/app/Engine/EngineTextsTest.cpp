/*
 * Checks the wording EngineTexts gives engine readings: the progress rows, the badge and its help,
 * and the sheet's lines on rides, GPS, time estimate, engine and gears. Plain values go in and the
 * returned text is compared down to separators and dashes, so a change of wording has to be made
 * here too. Two small builders supply the jobs and readings, while the sheet tests fill in their
 * own profiles. The tests share no state and can run in any order. Number grouping depends on the
 * locale passed in, so those cases name theirs.
 */
#include "app/Engine/EngineTexts.h"

#include "app/Core/QtText.h"
#include "app/support/QtPrinting.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vexa;
using namespace vexa::app;

namespace {

EngineJob job(const char* name, double progress = 0) {
    return {UUID::random(), QString::fromUtf8(name), EngineProfile(), progress};
}

TEST(EngineTexts, JobsRowRoundsThePercentAndCountsTheOthers) {
    // In doubles 0.29 * 100 is 28.999999999999996, so cutting off the fraction would show 28%. The
    // next case, 42.5, must go up to 43.
    EXPECT_EQ(EngineTexts::jobsPercentLine(0.29), QStringLiteral("Reading engine sound… 29%"));
    EXPECT_EQ(EngineTexts::jobsPercentLine(0.425), QStringLiteral("Reading engine sound… 43%"));
    EXPECT_EQ(EngineTexts::jobsPercentLine(0.95), QStringLiteral("Reading engine sound… 95%"));
    // NaN compares false with every number, so a range check alone can let it through; the row
    // must still show a number.
    EXPECT_EQ(EngineTexts::jobsPercentLine(std::nan("")), QStringLiteral("Reading engine sound… 0%"));
    EXPECT_EQ(EngineTexts::jobsNameLine({job("Ride 1")}), QStringLiteral("Ride 1"));
    EXPECT_EQ(EngineTexts::jobsNameLine({job("Ride 3"), job("Ride 4"), job("Ride 5")}),
              QStringLiteral("Ride 3 · 2 more"));
}

// A reading whose frames all sit on the given line, with or without speed.
EngineAnalysis reading(std::vector<GearLine> lines, bool speed) {
    EngineAnalysis analysis;
    analysis.profile.name = "KTM 300";
    analysis.rate = 10;
    analysis.rpm.assign(20, 5000);
    analysis.source.assign(20, 1);
    // A speed of -1 stands for no GPS at that frame, and a line of -1 for a frame on no gear line.
    analysis.speed.assign(20, speed ? 100 : -1);
    // Must run before the move below, which may leave lines empty and so turn every index into -1.
    analysis.line.assign(20, lines.empty() ? -1 : 0);
    analysis.lines = std::move(lines);
    return analysis;
}

TEST(EngineTexts, BadgeSaysWhatTheReadingFound) {
    EXPECT_EQ(EngineTexts::badge(reading({}, false)), QStringLiteral("RPM · no GPS"));
    EXPECT_EQ(EngineTexts::badge(reading({}, true)), QStringLiteral("RPM"));
    GearLine third;
    third.rpmPerMps = 300;
    third.gear = 3;
    EXPECT_EQ(EngineTexts::badge(reading({third}, true)), QStringLiteral("RPM · gears 3–3"));
    // With no gear number set, the badge counts the lines instead of giving a range.
    GearLine unnamed;
    unnamed.rpmPerMps = 300;
    EXPECT_EQ(EngineTexts::badge(reading({unnamed}, true)), QStringLiteral("RPM · 1 gear"));
    EXPECT_EQ(EngineTexts::badgeHelp(reading({}, true)),
              QStringLiteral("Engine sound read for KTM 300. Click to tune it."));
}

TEST(EngineTexts, BadgeOfAReadingWithShortSeriesStaysInside) {
    // rpm keeps its 20 frames while source has 3, speed 1 and line none, so an index valid for rpm
    // runs past the others. The one speed left is still enough to keep "no GPS" off the badge.
    EngineAnalysis odd = reading({}, true);
    odd.source.resize(3);
    odd.line.clear();
    odd.speed.resize(1);
    EXPECT_EQ(EngineTexts::badge(odd), QStringLiteral("RPM"));
}

} // namespace

namespace {

TEST(EngineSheetTexts, RidesGPSAndEstimate) {
    using EngineTexts::SheetRide;
    EXPECT_EQ(EngineTexts::sheetRides({{"Morning", 724, true}}), QStringLiteral("Morning · 12:04"));
    // 3600 + 125 = 3725 seconds, which is 1:02:05. With more than one ride the count replaces the
    // name.
    EXPECT_EQ(EngineTexts::sheetRides({{"A", 3600, true}, {"B", 125, false}}),
              QStringLiteral("2 rides · 1:02:05"));
    EXPECT_EQ(EngineTexts::sheetRides({}), QStringLiteral("0 rides · 0:00"));
    EXPECT_EQ(EngineTexts::sheetGPS({{"A", 1, true}, {"B", 1, true}}),
              QStringLiteral("Yes: the gears are found from RPM and speed"));
    EXPECT_EQ(EngineTexts::sheetGPS({{"A", 1, true}, {"B", 1, false}}),
              QStringLiteral("1 of 2 rides have GPS (the others get RPM only)"));
    EXPECT_EQ(EngineTexts::sheetGPS({{"A", 1, false}}),
              QStringLiteral("No GPS in this clip: RPM only, no gears"));
    EXPECT_EQ(EngineTexts::sheetGPS({{"A", 1, false}, {"B", 1, false}}),
              QStringLiteral("No GPS in these clips: RPM only, no gears"));
    struct Case {
        double seconds;
        const char* text;
    };
    // The finite rows fit one second of work per 150 of sound, never under 3 seconds. 8850 gives
    // 59 seconds and 9000 gives 60, shown as a minute; from there minutes round up, so 9030 (60.2
    // seconds) reads 2 minutes. Infinity falls back to the minimum, and 1e300 stops at a finite
    // count.
    for (const Case& c : std::vector<Case>{{0, "3 seconds"},
                                           {450, "3 seconds"},
                                           {1800, "12 seconds"},
                                           {8850, "59 seconds"},
                                           {9000, "1 minute"},
                                           {9030, "2 minutes"},
                                           {21600, "3 minutes"},
                                           {std::numeric_limits<double>::infinity(), "3 seconds"},
                                           {1e300, "16,666,666,666,667 minutes"}})
        EXPECT_EQ(EngineTexts::estimate(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(EngineSheetTexts, TheCLocaleGroupsNoDigits) {
    EngineProfile bike;
    bike.idleRPM = 1200;
    bike.maxRPM = 9000;
    // The system's C locale as Qt makes it groups digits; the locale people read must not.
    QLocale system = QLocale::c();
    system.setNumberOptions(QLocale::DefaultNumberOptions);
    // Proves the grouping is really on; without it the next check would pass even if userLocale
    // did nothing.
    ASSERT_EQ(system.toString(1200), QStringLiteral("1,200"));
    EXPECT_TRUE(
        EngineTexts::sheetEngine(bike, userLocale(system)).endsWith(QStringLiteral(" · 1200–9000 rpm")));
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_TRUE(
        EngineTexts::sheetEngine(bike, userLocale(german)).endsWith(QStringLiteral(" · 1.200–9.000 rpm")));
}

TEST(EngineSheetTexts, EngineAndGearsLinesAndTheFirstBike) {
    EngineProfile bike;
    bike.cycle = EngineProfile::Cycle::twoStroke;
    // The fraction is dropped, not rounded: 1500.9 shows as 1,500.
    bike.idleRPM = 1500.9;
    bike.maxRPM = 12000;
    EXPECT_EQ(EngineTexts::sheetEngine(bike, QLocale(QLocale::English)),
              QStringLiteral("2-stroke single · 1,500–12,000 rpm"));
    bike.maxRPM = std::numeric_limits<double>::infinity();
    EXPECT_EQ(EngineTexts::rpmRange(bike.idleRPM, std::nan(""), QLocale::c()), QStringLiteral("1500–— rpm"));
    // Converting an infinite double to an integer is undefined in C++, so the value is capped
    // first, just below the 64-bit maximum of about 9.223e18.
    EXPECT_EQ(EngineTexts::wholeRPM(bike.maxRPM), 9200000000000000000LL);
    EXPECT_EQ(EngineTexts::sheetGears(bike),
              QStringLiteral("Numbered in order (add the bike's gearing to name them)"));
    bike.gearing = EngineProfile::Gearing{
        {{13, 33}, {16, 30}, {18, 26}, {22, 26}, {23, 23}}, {26, 72}, {13, 45}, 2.1, {}};
    EXPECT_EQ(EngineTexts::sheetGears(bike), QStringLiteral("Named from the gearing (5 gears)"));

    // Each profile gets its own id, so the result shows which one was chosen: the reading's bike,
    // then the project's, then the first in the list, and nothing when all are missing.
    EngineProfile read, project, first;
    read.id = UUID::random();
    project.id = UUID::random();
    first.id = UUID::random();
    EXPECT_EQ(EngineTexts::initialBike(read, project, {first}), read.id);
    EXPECT_EQ(EngineTexts::initialBike(std::nullopt, project, {first}), project.id);
    EXPECT_EQ(EngineTexts::initialBike(std::nullopt, std::nullopt, {first}), first.id);
    EXPECT_EQ(EngineTexts::initialBike(std::nullopt, std::nullopt, {}), std::nullopt);
}

} // namespace
