// The texts and small pictures of activity files and ride badges in the sidebar.
#include "ActivityTestMedia.h"
#include "app/Activity/ActivityRow.h"
#include "app/Activity/CoverageBar.h"
#include "app/Activity/SensorBadges.h"
#include "app/Core/ActivityItem.h"
#include "app/Core/LineUpRating.h"

#include <gtest/gtest.h>

namespace vexa::app {
namespace {

using Method = ActivityAlignment::Method;

// Leaving out the score gives an alignment without one, which the tests below treat differently
// from a low score.
ActivityAlignment aligned(Method method, std::optional<double> score = std::nullopt, double offset = 0) {
    return {offset, method, score, std::nullopt, std::nullopt};
}

// 3725 seconds must read 1:02:05. The distance in the expected text is taken from the activity
// itself, so this checks the conversion to kilometres and the single decimal, not how the distance
// was summed.
TEST(ActivityItemTest, SummaryAndMetricsFollowTheActivity) {
    ActivityItem watch("/data/watch.gpx", vexa::app::test::testActivity("Loop", vexa::app::test::noon(), 3725,
                                                                        true, "Edge 530"));
    EXPECT_EQ(watch.summary().toStdString(),
              "Edge 530 · 1:02:05 · " +
                  QString::number(*watch.activity()->totalDistance() / 1000, 'f', 1).toStdString() + " km");
    EXPECT_EQ(watch.metricsText(), QStringLiteral("elevation · GPS"));

    // Heart rate alone, with no device, speed or positions: the summary must shrink to the
    // duration, without stray separators. The 43 samples at 0 to 42 span 42 seconds, hence 0:42.
    std::vector<Activity::Sample> samples;
    for (double t = 0; t <= 42; t += 1) {
        Activity::Sample sample(vexa::app::test::noon() + std::chrono::duration<double>(t));
        sample.setValue(ActivityMetric::heartRate, 120);
        samples.push_back(sample);
    }
    ActivityItem bare("/data/hr.fit", std::make_shared<const Activity>(*Activity::build("HR", samples, {})));
    EXPECT_EQ(bare.summary(), QStringLiteral("0:42"));
    EXPECT_EQ(bare.metricsText(), QStringLiteral("HR"));
}

TEST(ActivityItemTest, ATimeShiftMovesTheStartAndAlwaysRebuilds) {
    ActivityItem item("/data/a.fit", vexa::app::test::testActivity("A", vexa::app::test::noon(), 60, false));
    int shifts = 0;
    int rebuilds = 0;
    QObject::connect(&item, &ActivityItem::timeShiftChanged, [&] { ++shifts; });
    QObject::connect(&item, &ActivityItem::activityChanged, [&] { ++rebuilds; });
    item.setTimeShift(30);
    EXPECT_EQ(item.activity()->start, vexa::app::test::noon() + std::chrono::duration<double>(30));
    // The same shift a second time: timeShiftChanged stays quiet, but activityChanged fires again.
    // A listener to the latter therefore can't take it to mean that the shift differs.
    item.setTimeShift(30);
    EXPECT_EQ(shifts, 1);
    EXPECT_EQ(rebuilds, 2);
}

TEST(LineUpRatingTest, ClocksAndScoresRateAsTheTableSays) {
    struct Case {
        ActivityAlignment alignment;
        double rating;
    };
    // The expected values fit a base for the method plus half the score: 1.0 for gpsClock and
    // matched, 0 for cameraClock. So gpsClock with 0.8 gives 1.0 + 0.4 = 1.4, and cameraClock with
    // 0.9 gives 0.45. A score that is NaN or infinite counts as no score, which keeps it from
    // spoiling comparisons.
    const Case cases[] = {
        {aligned(Method::gpsClock, 0.8), 1.4},     {aligned(Method::matched, 0.6), 1.3},
        {aligned(Method::gpsClock), 1.0},          {aligned(Method::cameraClock, 0.9), 0.45},
        {aligned(Method::cameraClock), 0},         {aligned(Method::matched, NAN), 1.0},
        {aligned(Method::matched, INFINITY), 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(lineUpRating(c.alignment), c.rating);
    // 1.05 against 0.45: even a poor match outranks a good score on the camera's clock. Equal
    // ratings are not higher in either direction.
    EXPECT_TRUE(ratesHigher(aligned(Method::matched, 0.1), aligned(Method::cameraClock, 0.9)));
    EXPECT_FALSE(ratesHigher(aligned(Method::gpsClock, 0.8), aligned(Method::gpsClock, 0.8)));
}

TEST(CoverageBarTest, SpansStayOnTheBarAndAtLeastThreePointsWide) {
    // A bar 100 wide for 1000 seconds makes 10 seconds one unit, so the first clip, at 500 for 100
    // seconds, lands at 50 with width 10.
    const auto spans = CoverageBar::spans(100, 1000,
                                          {{100, aligned(Method::gpsClock, 0.9, 500)},   // inside
                                           {100, aligned(Method::cameraClock, {}, -50)}, // starts before
                                           {200, aligned(Method::matched, 0.3, 900)},    // runs past the end
                                           {1, aligned(Method::manual, {}, 200)},        // too short to see
                                           {10, aligned(Method::manual, {}, -100)}, // ends before the start
                                           {10, aligned(Method::manual, {}, NAN)}});
    // Clips outside the range or with a NaN offset still get a span, so the result keeps one entry
    // for each clip, in the order given.
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_DOUBLE_EQ(spans[0].x, 50);
    EXPECT_DOUBLE_EQ(spans[0].width, 10);
    EXPECT_FALSE(spans[0].needsCheck);
    EXPECT_DOUBLE_EQ(spans[1].x, 0);
    // Only the 50 seconds after the activity's start are drawn, not the clip's whole 100.
    EXPECT_DOUBLE_EQ(spans[1].width, 5);
    EXPECT_TRUE(spans[1].needsCheck);
    // The clip would end at 1100 seconds, so it is cut where the bar ends.
    EXPECT_DOUBLE_EQ(spans[2].x + spans[2].width, 100);
    EXPECT_TRUE(spans[2].needsCheck);
    EXPECT_DOUBLE_EQ(spans[3].width, 3);
    EXPECT_DOUBLE_EQ(spans[4].x, 0);
    EXPECT_DOUBLE_EQ(spans[4].width, 3);
    EXPECT_DOUBLE_EQ(spans[5].width, 3);
    // An activity of a second or less counts as one second.
    EXPECT_DOUBLE_EQ(CoverageBar::spans(100, 0.2, {{0.5, aligned(Method::manual)}})[0].width, 50);
}

TEST(ActivityRowTest, TheStatusLineCountsClipsAndAsksForACheck) {
    EXPECT_EQ(ActivityRow::status({}).text, QStringLiteral("No clips in its time range"));
    const auto one = ActivityRow::status({aligned(Method::gpsClock, 0.9)});
    EXPECT_EQ(one.text, QStringLiteral("Lined up with 1 clip"));
    EXPECT_FALSE(one.warns);
    // One clip that needs a check is enough to mark the whole line, although the gpsClock clip
    // alone raised no warning above.
    const auto three = ActivityRow::status(
        {aligned(Method::gpsClock, 0.9), aligned(Method::cameraClock), aligned(Method::manual)});
    EXPECT_EQ(three.text, QStringLiteral("Lined up with 3 clips · check sync"));
    EXPECT_TRUE(three.warns);
}

// A camera recording of one 90-second chapter, without telemetry.
Ride::Fields oneChapterFields() {
    Ride::Fields fields;
    fields.name = "GX010001";
    Ride::Chapter chapter;
    chapter.url = "/nowhere/GX010001.MP4";
    chapter.duration = 90;
    fields.chapters = {chapter};
    return fields;
}

TEST(SensorBadgesTest, PositionThenMotionBadgesWithTheirRates) {
    Ride::Fields fields = oneChapterFields();
    fields.telemetry.source = Telemetry::Source::gopro;
    // 18,000 samples over the 90-second chapter give the 200 samples/s expected in the help text.
    fields.telemetry.accel.resize(18'000);
    fields.telemetry.gyro.resize(18'000);
    // Points that never reach a fix.
    fields.telemetry.gps.push_back(
        {.time = 0, .lat = 0, .lon = 0, .alt = 0, .speed = 0, .fix = 0, .dop = 99});
    const auto names = [](const Ride& ride) {
        QStringList titles;
        for (const auto& badge : SensorBadges::badges(ride))
            titles << badge.title;
        return titles.join(QLatin1Char(','));
    };
    const Ride noFix(fields);
    EXPECT_EQ(names(noFix), QStringLiteral("No fix,Accel,Gyro"));
    EXPECT_EQ(SensorBadges::badges(noFix)[0].tint, SensorBadges::Tint::orange);
    EXPECT_EQ(SensorBadges::badges(noFix)[1].help, QStringLiteral("Accelerometer, 200 samples/s"));

    // With no points at all the title changes from "No fix" to "No GPS", though the source is
    // still gopro.
    fields.telemetry.gps.clear();
    EXPECT_EQ(names(Ride(fields)), QStringLiteral("No GPS,Accel,Gyro"));
    // From here the source decides the title: the point list stays empty, yet the badge no longer
    // says "No GPS".
    fields.telemetry.source = Telemetry::Source::activity;
    EXPECT_EQ(names(Ride(fields)), QStringLiteral("GPS from data,Accel,Gyro"));
    fields.telemetry.source = Telemetry::Source::gpx;
    fields.gpxURL = "/tracks/track.gpx";
    fields.telemetry.accel.clear();
    fields.telemetry.gyro.clear();
    // With the motion samples cleared, the position badge is the only one left, and its help shows
    // the file's name without the folder.
    const auto gpx = SensorBadges::badges(Ride(fields));
    ASSERT_EQ(gpx.size(), 1u);
    EXPECT_EQ(gpx[0].help, QStringLiteral("GPS from track.gpx"));

    const auto withFix = vexa::app::test::cameraRide("fix", 60, "HERO11 Black", vexa::app::test::noon());
    EXPECT_EQ(SensorBadges::badges(*withFix)[0].title, QStringLiteral("GPS"));

    // A duration under one second counts as one second, so 40 samples in 0.5 s read 40 and not 80.
    // The second case works out at about 200.03 and is rounded to a whole number.
    EXPECT_EQ(SensorBadges::rate(40, 0.5), QStringLiteral("40 samples/s"));
    EXPECT_EQ(SensorBadges::rate(5999, 29.99), QStringLiteral("200 samples/s"));
}

// A ride's data landing (motion lanes, a line-up) sets the row's ride again:
// the same badges leave the capsules be, so the sidebar lays nothing out.
TEST(SensorBadgesTest, TheSameBadgesAgainMakeNoCapsules) {
    const auto ride = vexa::app::test::cameraRide("fix", 60, "HERO11 Black", vexa::app::test::noon());
    SensorBadges badges;
    badges.setRide(*ride);
    EXPECT_EQ(badges.rebuilds(), 1);
    const auto capsules = [&] {
        // Direct children only, so widgets nested inside a capsule don't count as capsules.
        return badges.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    };
    const QList<QWidget*> shown = capsules();
    ASSERT_FALSE(shown.isEmpty());
    badges.setRide(*ride->with(RideExtras{}));
    EXPECT_EQ(badges.rebuilds(), 1);
    // The lists compare pointers, so this holds only if the very same widgets are still there;
    // equal-looking replacements would fail.
    EXPECT_EQ(capsules(), shown);

    // The position badge changes and the ride has no motion samples, so this time the capsules
    // must be built anew.
    badges.setRide(Ride(oneChapterFields())); // no GPS
    EXPECT_EQ(badges.rebuilds(), 2);
}

} // namespace
} // namespace vexa::app
