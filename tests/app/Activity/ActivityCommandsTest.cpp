// The model's commands on activity files: import, automatic line-up, commits
// with clock corrections, time shifts, removal.
#include "ActivityTestMedia.h"
#include "TaskDrain.h"
#include "app/Core/AppModel.h"
#include "app/support/ModelSeed.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

using Method = ActivityAlignment::Method;

// Negative values lie before noon. Most activities here start at noon, so a ride at(600) belongs
// 600 s into such an activity.
Date at(double seconds) {
    return vexa::app::test::noon() + std::chrono::duration<double>(seconds);
}

// Holds a model filled directly with rides and activities. Offsets in these tests are seconds from
// the activity's start to the ride's start, so they can be worked out from the two dates.
struct LineUps : ::testing::Test {
    RideItem* addRide(std::shared_ptr<const Ride> ride) {
        auto* item = new RideItem(std::move(ride), &model);
        auto rides = model.rides();
        rides.append(item);
        vexa::app::test::ModelSeed::setRides(model, rides);
        return item;
    }
    // The time shift is in seconds and is handed over beside the activity as recorded: one
    // recorded at(120) with a shift of -120 starts at noon.
    ActivityItem* addActivity(std::shared_ptr<const Activity> activity, const std::string& file,
                              double timeShift = 0) {
        auto* item = new ActivityItem("/data/" + file, std::move(activity), timeShift, &model);
        auto activities = model.activities();
        activities.append(item);
        vexa::app::test::ModelSeed::setActivities(model, activities);
        return item;
    }
    // Puts a line-up in place without running a command. The alignment's values are, in order, the
    // offset, the method, the score, the offset the clocks give, and the margin.
    void link(RideItem& ride, const ActivityItem& activity, ActivityAlignment alignment) {
        ride.apply(DataLink{activity.id(), alignment}, activity.activity(), model.overlay().units);
    }
    // Runs a command to its end: every task it starts, and its done.
    void run(const std::function<void(AppModel::Done)>& command) {
        // The callback holds this local by reference, so the tasks must be drained before the
        // function returns.
        bool finished = false;
        command([&] { finished = true; });
        vexa::app::test::drainTasks();
        EXPECT_TRUE(finished);
    }
    AppModel model;
};

TEST_F(LineUps, EachRideTakesItsGPSClockLineUpAndAnEmptyCallMovesNothing) {
    ActivityItem* activity =
        addActivity(vexa::app::test::testActivity("Loop", vexa::app::test::noon(), 3600), "loop.fit");
    RideItem* ride = addRide(vexa::app::test::cameraRide("GX01", 300, "HERO11 Black", at(600)));
    // With no rides to line up the command must still call its done, and must leave the listed
    // ride alone.
    run([&](auto done) { model.autoLink({}, std::nullopt, done); });
    EXPECT_EQ(model.aligning(), 0);
    run([&](auto done) { model.autoLink({ride}, std::nullopt, done); });
    ASSERT_TRUE(ride->link());
    EXPECT_EQ(ride->link()->activityID, activity->id());
    EXPECT_EQ(ride->link()->alignment.method, Method::gpsClock);
    EXPECT_NEAR(ride->link()->alignment.offset, 600, 1);
    EXPECT_EQ(model.aligning(), 0);
    // The link shows from the activity's side as well.
    EXPECT_EQ(model.clips(*activity), QList<RideItem*>{ride});
}

TEST_F(LineUps, WhatTheUserChangedMeanwhileWins) {
    ActivityItem* activity =
        addActivity(vexa::app::test::testActivity("Loop", vexa::app::test::noon(), 3600), "loop.fit");
    RideItem* byHand = addRide(vexa::app::test::cameraRide("A", 300, "HERO11 Black", at(600)));
    RideItem* corrected = addRide(vexa::app::test::cameraRide("B", 300, "HERO11 Black", at(1200)));
    RideItem* removed = addRide(vexa::app::test::cameraRide("C", 300, "HERO11 Black", at(1800)));
    RideItem* kept = addRide(vexa::app::test::cameraRide("D", 300, "HERO11 Black", at(2400)));
    bool finished = false;
    // Not wrapped in run, because the changes below have to land after the work has started and
    // before its results are taken in by drainTasks.
    model.autoLink({byHand, corrected, removed, kept}, std::nullopt, [&] { finished = true; });
    // The four rides of one call count as a single piece of work.
    EXPECT_EQ(model.aligning(), 1);
    link(*byHand, *activity, {42, Method::manual, std::nullopt, std::nullopt, std::nullopt});
    // A new clock correction outdates the line-up being worked out from the old clock, so this
    // ride ends without a link.
    corrected->setClockCorrection(5);
    // The removed ride is not looked at again; the test asks only that the late result does no
    // harm and that done still comes.
    model.remove(removed);
    vexa::app::test::drainTasks();
    EXPECT_TRUE(finished);
    EXPECT_EQ(byHand->link()->alignment.offset, 42);
    EXPECT_FALSE(corrected->link());
    // The untouched ride shows that the results of the rest of the batch are still applied.
    ASSERT_TRUE(kept->link());
    EXPECT_EQ(kept->link()->alignment.method, Method::gpsClock);
}

TEST_F(LineUps, ATimeShiftDuringTheWorkDropsItsResults) {
    ActivityItem* activity =
        addActivity(vexa::app::test::testActivity("Loop", vexa::app::test::noon(), 3600), "loop.fit");
    RideItem* ride = addRide(vexa::app::test::cameraRide("A", 300, "HERO11 Black", at(600)));
    model.autoLink({ride});
    // Set on the item itself rather than by the model's command, so nothing starts a new line-up
    // and the ride must stay unlinked.
    activity->setTimeShift(3600);
    vexa::app::test::drainTasks();
    EXPECT_FALSE(ride->link());
}

TEST_F(LineUps, CommitCorrectsTheCameraClockOfTheSameCamerasClips) {
    // Clips without GPS time, whose file dates put them ten minutes late.
    ActivityItem* activity =
        addActivity(vexa::app::test::testActivity("Loop", vexa::app::test::noon(), 3600, true), "loop.fit");
    // The fourth argument, the GPS time, is left empty; the date after it is the file's own, 700 s
    // past noon.
    RideItem* ride = addRide(vexa::app::test::cameraRide("A", 120, "HERO9", std::nullopt, at(700)));
    RideItem* sibling = addRide(vexa::app::test::cameraRide("B", 120, "HERO9", std::nullopt, at(1500)));
    RideItem* placed = addRide(vexa::app::test::cameraRide("C", 120, "HERO9", std::nullopt, at(2000)));
    RideItem* other = addRide(vexa::app::test::cameraRide("D", 120, "Other", std::nullopt, at(2500)));
    link(*sibling, *activity, {1500, Method::cameraClock, std::nullopt, 1500, std::nullopt});
    link(*placed, *activity, {1900, Method::manual, std::nullopt, 2000, std::nullopt});
    // The ride itself and the clip from another camera are left out, while the clip placed by hand
    // is included.
    EXPECT_EQ(model.sameCameraClipsWithoutGPS(*ride), (QList<RideItem*>{sibling, placed}));
    run([&](auto done) {
        // The clock says 700 and the chosen place is 100, so the camera's clock is off by 100 -
        // 700 = -600 s. The first flag asks for that correction and the second, off here, for a
        // shift of the activity.
        model.commitAlignment(*ride, activity->id(), {100, Method::manual, std::nullopt, 700, std::nullopt},
                              true, false, {sibling}, done);
    });
    EXPECT_EQ(ride->clockCorrection(), -600);
    EXPECT_EQ(sibling->clockCorrection(), -600);
    // Not in the list passed to the commit, yet corrected, as it comes from the same camera.
    EXPECT_EQ(placed->clockCorrection(), -600);
    EXPECT_EQ(other->clockCorrection(), 0);
    EXPECT_EQ(ride->link()->alignment.offset, 100);
    // The clock offset follows the correction: 700 - 600 = 100, now equal to the chosen place.
    EXPECT_EQ(ride->link()->alignment.clockOffset, 100);
    // The hand-placed clip stays; the clock-placed one was lined up again by its corrected clock.
    EXPECT_EQ(placed->link()->alignment.offset, 1900);
    ASSERT_TRUE(sibling->link());
    EXPECT_EQ(sibling->link()->alignment.method, Method::cameraClock);
    // The file date puts it at 1500, and 1500 - 600 = 900.
    EXPECT_NEAR(sibling->link()->alignment.offset, 900, 1);
}

TEST_F(LineUps, CommitShiftsTheActivityForACameraWithGPSTime) {
    // Recorded two minutes late, and shifted by a wrong 2 minutes back to noon.
    ActivityItem* activity =
        addActivity(vexa::app::test::testActivity("Loop", at(120), 3600), "loop.fit", -120);
    // Against the wrongly shifted start at noon, this ride's clock gives an offset of 250.
    RideItem* ride = addRide(vexa::app::test::cameraRide("A", 120, "HERO11 Black", at(250)));
    RideItem* byClock = addRide(vexa::app::test::cameraRide("B", 120, "HERO11 Black", at(900)));
    RideItem* noClock = addRide(vexa::app::test::cameraRide("C", 120, "HERO11 Black", at(1500)));
    RideItem* matched = addRide(vexa::app::test::cameraRide("D", 120, "HERO11 Black", at(2000)));
    link(*byClock, *activity, {900, Method::gpsClock, 0.9, 900, std::nullopt});
    link(*noClock, *activity, {1500, Method::manual, std::nullopt, std::nullopt, std::nullopt});
    link(*matched, *activity, {1990, Method::matched, 0.8, 2000, 0.3});
    run([&](auto done) {
        // GPS time is taken as right, so the activity must move: the clock says 250 and the chosen
        // place is 130, which puts the start 120 s later and turns the shift from -120 into 0.
        model.commitAlignment(*ride, activity->id(), {130, Method::manual, std::nullopt, 250, std::nullopt},
                              false, true, {}, done);
    });
    EXPECT_EQ(activity->timeShift(), 0);
    EXPECT_EQ(activity->activity()->start, at(120));
    EXPECT_EQ(ride->link()->alignment.offset, 130);
    // The clock offset is measured from the new start: 250 - 120 = 130.
    EXPECT_EQ(ride->link()->alignment.clockOffset, 130);
    // The GPS-clock line-up carried the activity's old error: made again from the new start.
    ASSERT_TRUE(byClock->link());
    EXPECT_EQ(byClock->link()->alignment.method, Method::gpsClock);
    // The ride is at 900 and the activity now starts at 120, so the offset is 780.
    EXPECT_NEAR(byClock->link()->alignment.offset, 780, 1);
    EXPECT_NEAR(*byClock->link()->alignment.clockOffset, 780, 1);
    // Line-ups by hand and by the data keep their place in the activity.
    EXPECT_EQ(matched->link()->alignment.offset, 1990);
    // Only the clock's view moves with the start, 2000 - 120 = 1880; the matched place above
    // stays.
    EXPECT_EQ(matched->link()->alignment.clockOffset, 1880);
    EXPECT_EQ(noClock->link()->alignment.offset, 1500);
    // There was no clock offset to move, and none may be made up.
    EXPECT_FALSE(noClock->link()->alignment.clockOffset);
}

TEST_F(LineUps, CommitMovesTheSameCamerasClipsByHand) {
    ActivityItem* activity =
        addActivity(vexa::app::test::testActivity("Loop", vexa::app::test::noon(), 3600), "loop.fit");
    ActivityItem* elsewhere =
        addActivity(vexa::app::test::testActivity("Other", at(-7200), 600), "other.fit");
    RideItem* ride = addRide(vexa::app::test::cameraRide("A", 120, "HERO9", std::nullopt, at(400)));
    RideItem* follower = addRide(vexa::app::test::cameraRide("B", 120, "HERO9", std::nullopt, at(1000)));
    // 200 s into the other activity, since -7000 - (-7200) = 200.
    RideItem* away = addRide(vexa::app::test::cameraRide("C", 120, "HERO9", std::nullopt, at(-7000)));
    link(*ride, *activity, {400, Method::cameraClock, 0.4, 400, std::nullopt});
    link(*follower, *activity, {1000, Method::cameraClock, 0.7, 1000, 0.2});
    link(*away, *elsewhere, {200, Method::cameraClock, std::nullopt, 200, std::nullopt});
    // The clip from the same camera that is linked to the other activity is not offered.
    EXPECT_EQ(model.sameCameraClips(*ride), QList<RideItem*>{follower});
    run([&](auto done) {
        // With both flags off, no clock or start is changed; the listed clips move by as much as
        // the ride does, 415 - 400 = 15 s.
        model.commitAlignment(*ride, activity->id(), {415, Method::manual, std::nullopt, 400, std::nullopt},
                              false, false, {follower, away}, done);
    });
    EXPECT_EQ(follower->link()->alignment.offset, 1015);
    // Moved by hand, the follower no longer counts as placed by its clock, and its old score is
    // dropped while the margin stays.
    EXPECT_EQ(follower->link()->alignment.method, Method::manual);
    EXPECT_FALSE(follower->link()->alignment.score);
    EXPECT_EQ(follower->link()->alignment.margin, 0.2);
    // Passed in the list, yet unmoved, because its link is to another activity.
    EXPECT_EQ(away->link()->alignment.offset, 200);
}

TEST_F(LineUps, SettingTheStoredShiftStillLinesUpAgainAndHandLinksStay) {
    ActivityItem* activity =
        addActivity(vexa::app::test::testActivity("Loop", vexa::app::test::noon(), 3600), "loop.fit");
    RideItem* automatic = addRide(vexa::app::test::cameraRide("A", 300, "HERO11 Black", at(600)));
    RideItem* byHand = addRide(vexa::app::test::cameraRide("B", 300, "HERO11 Black", at(1200)));
    // Stored 10 s off what the clock gives, so that a line-up made again can be told from one left
    // alone.
    link(*automatic, *activity, {590, Method::gpsClock, 0.2, 600, std::nullopt});
    link(*byHand, *activity, {1100, Method::manual, std::nullopt, 1200, std::nullopt});
    // The shift is 0 already; the command must not return early because the value is the same.
    run([&](auto done) { model.setTimeShift(*activity, 0, done); });
    ASSERT_TRUE(automatic->link());
    EXPECT_NEAR(automatic->link()->alignment.offset, 600, 1); // made again
    EXPECT_EQ(byHand->link()->alignment.offset, 1100);
    // The shift changed by nothing, so the clock offset stays too.
    EXPECT_EQ(byHand->link()->alignment.clockOffset, 1200);
}

TEST_F(LineUps, RemovingAnActivityUnlinksOnlyItsRides) {
    ActivityItem* a = addActivity(vexa::app::test::testActivity("A", vexa::app::test::noon(), 600), "a.fit");
    ActivityItem* b = addActivity(vexa::app::test::testActivity("B", vexa::app::test::noon(), 600), "b.fit");
    // Both rides have the same camera and date, so the link alone tells which one loses its
    // activity.
    RideItem* onA = addRide(vexa::app::test::cameraRide("A", 60, "X", at(60)));
    RideItem* onB = addRide(vexa::app::test::cameraRide("B", 60, "X", at(60)));
    link(*onA, *a, {60, Method::manual, std::nullopt, std::nullopt, std::nullopt});
    link(*onB, *b, {60, Method::manual, std::nullopt, std::nullopt, std::nullopt});
    model.remove(a);
    EXPECT_FALSE(onA->link());
    EXPECT_TRUE(onB->link());
    EXPECT_EQ(model.activities().size(), 1);
    EXPECT_EQ(model.aligning(), 0);
}

TEST_F(LineUps, ImportReadsEachFileOnceAndNamesFailures) {
    QTemporaryDir folder;
    // A well-formed track without a single point: it can be parsed, but has nothing to import.
    const QString empty = folder.filePath(QStringLiteral("x.gpx"));
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\"><trk><trkseg></trkseg></trk></gpx>");
    // Closed before the import so that the whole text is on disk when the file is read.
    file.close();
    // The reader's description names the file: the message names it once.
    const QString waypointsOnly =
        QString::fromStdString(vexa::test::fixture("gpx/unicode_with_bom.gpx").string());
    for (const auto& [path, message] :
         {std::pair{empty, "x.gpx: no recorded samples"},
          std::pair{waypointsOnly, "unicode_with_bom.gpx: no recorded samples"}}) {
        run([&](auto done) { model.importActivities({path}, done); });
        EXPECT_EQ(model.errorMessage(), QString::fromUtf8(message));
        // A failed import must also count itself out, or the model would seem busy for good.
        EXPECT_EQ(model.importing(), 0);
        EXPECT_TRUE(model.activities().isEmpty());
    }

    const QString tcx = QString::fromStdString(vexa::test::fixture("tcx/test.tcx").string());
    // The same file under a different spelling of its path, so comparing the path strings as given
    // would not find the duplicate.
    const QString sameFile = QFileInfo(tcx).absolutePath() + QStringLiteral("/../tcx/./test.tcx");
    // Three mentions within one call give one activity.
    run([&](auto done) { model.importActivities({tcx, sameFile, tcx}, done); });
    ASSERT_EQ(model.activities().size(), 1);
    // Now the duplicate is of a file imported by an earlier call.
    run([&](auto done) { model.importActivities({sameFile}, done); });
    EXPECT_EQ(model.activities().size(), 1);
    EXPECT_EQ(model.importing(), 0);
}

} // namespace
} // namespace vexa::app
