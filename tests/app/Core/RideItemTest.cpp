/*
 * Checks the state that ride and photo items show: clip range, texts, dates, speed samples, and
 * the lanes and rides derived from extra data. Tests write small camera clips or load fixtures,
 * wrap them in an item, call its setters and watch its signals. Sensor reads, activity links and
 * engine readings finish in tasks behind the caller, so the tests look at an item both before and
 * after draining them. Throughout, cameraRide() stays the ride as loaded, while ride() becomes
 * another object once there is data to add and returns to the camera's when that data goes.
 */
#include "app/Core/RideItem.h"

#include "Activity/ActivityFile.h"
#include "app/Core/AppModel.h"
#include "app/Core/PhotoItem.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// Writes a clip of the given length and loads it as a ride. With a chapter length the recording is
// split, so 3 seconds in chapters of 2 give two files. The chapters point into the folder, which
// therefore has to outlive any use of the files.
std::shared_ptr<const Ride> cameraRide(const vexa::test::TemporaryFolder& folder, double seconds,
                                       std::optional<double> chapter = std::nullopt) {
    vexa::test::CameraClipOptions options;
    options.duration = seconds;
    options.chapterDuration = chapter;
    return Ride::load(vexa::test::writeCameraClip(folder.path(), options));
}

TEST(SpeedSamples, StrideKeepsTheChartSmall) {
    struct Case {
        size_t count;
        size_t points;
    };
    // The sizes follow a stride of count / 1200 rounded down, and at least 1: 2399 keeps every
    // reading, 2400 every second one, 3599 still every second one (1800 points) and 3600 every
    // third. A long ride thus stays below 2400 points.
    for (const Case& c : std::vector<Case>{{2399, 2399}, {2400, 1200}, {3599, 1800}, {3600, 1200}, {1, 1}}) {
        const auto samples =
            RideItem::samples(std::vector<bool>(c.count, true), std::vector<double>(c.count, 5.0), 10);
        EXPECT_EQ(samples.size(), c.points) << c.count;
    }
}

TEST(SpeedSamples, GapsStartNewSegmentsAndBadRatesGiveNothing) {
    // Readings 10 to 19 have no fix, which leaves 30 of 40. The sample after the gap is reading
    // 20: it keeps that number as its id, lies at 20 / 10 = 2.0 seconds and opens segment 2, so
    // that a chart does not join the line across the gap.
    std::vector<bool> fixes(40, true);
    std::fill(fixes.begin() + 10, fixes.begin() + 20, false);
    std::vector<double> speeds(40);
    for (size_t i = 0; i < speeds.size(); ++i)
        speeds[i] = static_cast<double>(i);
    const auto samples = RideItem::samples(fixes, speeds, 10);
    ASSERT_EQ(samples.size(), 30u);
    EXPECT_EQ(samples[9].segment, 1);
    EXPECT_EQ(samples[10].id, 20);
    EXPECT_EQ(samples[10].segment, 2);
    EXPECT_DOUBLE_EQ(samples[10].time, 2.0);
    EXPECT_DOUBLE_EQ(samples[10].speed, 20.0);
    // A sample's time is its index divided by the rate, so a rate that is not finite and positive
    // yields an empty list instead of meaningless times.
    for (double rate : {0.0, -10.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(RideItem::samples(fixes, speeds, rate).empty()) << rate;
    }
}

// The poster comes from the middle of the ride but no later than three seconds in: a ride of 60
// seconds gives 3, not 30.
TEST(RideThumbnails, PosterFrameTime) {
    EXPECT_DOUBLE_EQ(AppModel::posterTime(2), 1.0);
    EXPECT_DOUBLE_EQ(AppModel::posterTime(1), 0.5);
    EXPECT_DOUBLE_EQ(AppModel::posterTime(60), 3.0);
}

TEST(RideThumbnails, FramesFitTheBoxAndLateTimesUseTheLastChapter) {
    vexa::test::TemporaryFolder folder;
    const auto ride = cameraRide(folder, 3, 2);
    ASSERT_EQ(ride->chapters().size(), 2u);
    // 2.0 is the border between the chapters, and 99 lies far past the end of a ride of 3 seconds.
    for (double time : {0.0, 2.0, 2.5, 99.0}) {
        const auto image = AppModel::thumbnail(*ride, time);
        ASSERT_TRUE(image) << time;
        EXPECT_EQ(image->width(), 320);
        EXPECT_EQ(image->height(), 240);
    }
    // With the second chapter's file gone, a time inside it yields no image; the first chapter
    // does not stand in.
    std::filesystem::remove(ride->chapters().back().url);
    EXPECT_FALSE(AppModel::thumbnail(*ride, 2.5));
}

TEST(RideItemState, NewItemCoversTheWholeRide) {
    vexa::test::TemporaryFolder folder;
    const auto ride = cameraRide(folder, 3);
    RideItem item(ride);
    EXPECT_EQ(item.clipStart(), 0);
    EXPECT_EQ(item.clipEnd(), ride->duration());
    // The same object, not just an equal one: without a link, sensors or an engine reading there
    // is nothing to derive.
    EXPECT_EQ(item.ride(), item.cameraRide());
    EXPECT_FALSE(item.speedSamples().empty());
    EXPECT_TRUE(item.hasGPSClock());
    EXPECT_FALSE(item.dateIsCorrected());
    EXPECT_FALSE(item.dateText().isEmpty());
}

TEST(RideItemState, ClipWritesStayOnTheRide) {
    vexa::test::TemporaryFolder folder;
    RideItem item(cameraRide(folder, 3));
    const double d = item.ride()->duration();
    struct Case {
        ClosedRange written;
        double start, end;
    };
    // Both ends are brought into the ride, an end before its start moves up to the start, and a
    // range that is not a number falls back to the whole ride.
    const std::vector<Case> cases = {
        {{-3, d + 5}, 0, d},
        {{d + 2, d + 4}, d, d},
        {{2, 1}, 2, 2},
        {{1, 2}, 1, 2},
        {{std::nan(""), std::nan("")}, 0, d},
    };
    for (const Case& c : cases) {
        item.setClip(c.written);
        EXPECT_DOUBLE_EQ(item.clipStart(), c.start) << c.written.lower;
        EXPECT_DOUBLE_EQ(item.clipEnd(), c.end) << c.written.lower;
    }
    // clip() widens a range that is too short, so 1.0 to 1.02 reads as 1.0 to 1.5. clipStart and
    // clipEnd do not: above they report 2 and 2 for an empty range.
    item.setClip({10.0 / 10, 1.02});
    EXPECT_EQ(item.clip(), (ClosedRange{1.0, 1.5}));
    QSignalSpy start(&item, &RideItem::clipStartChanged);
    // Only the end moves here, and an unchanged start must not be signalled.
    item.setClip({1.0, 2.0});
    EXPECT_EQ(start.count(), 0);
}

TEST(RideItemState, SummaryNamesDistanceSpeedAndChapters) {
    vexa::test::TemporaryFolder folder;
    RideItem item(cameraRide(folder, 4, 2));
    const QString metric = item.summary(UnitSystem::metric);
    EXPECT_TRUE(metric.startsWith(QStringLiteral("0:04 · 0.0 km · top "))) << metric.toStdString();
    EXPECT_TRUE(metric.endsWith(QStringLiteral(" km/h · 2 chapters"))) << metric.toStdString();
    EXPECT_TRUE(item.summary(UnitSystem::imperial).contains(QStringLiteral(" mi · top ")));
    // clipStats is empty for a ride without GPS, as the last checks show, so callers have to test
    // it before use.
    EXPECT_TRUE(item.clipStats(UnitSystem::metric)->endsWith(QStringLiteral(" km")));

    // A camera without GPS: the duration alone, and no clip distance.
    RideItem karma(Ride::load({vexa::test::fixture("camera/karma.mp4")}));
    EXPECT_EQ(karma.summary(UnitSystem::metric), QStringLiteral("0:12"));
    EXPECT_FALSE(karma.clipStats(UnitSystem::metric));
    EXPECT_TRUE(karma.speedSamples().empty());
}

TEST(RideItemState, SensorsAreReadOnceAndBringMotionLanes) {
    vexa::test::TemporaryFolder folder;
    RideItem item(cameraRide(folder, 3));
    QSignalSpy sensors(&item, &RideItem::sensorsChanged);
    QSignalSpy ride(&item, &RideItem::rideChanged);
    item.loadSensors();
    // Ignored because a read is already running; the call after the wait is ignored because the
    // sensors are there. Either way a single signal is sent.
    item.loadSensors();
    EXPECT_TRUE(item.sensorsLoading());
    // The wait runs the event loop, which the result needs in order to reach the item on this
    // thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item.sensorsLoading(); }, 20000));
    item.loadSensors();
    EXPECT_FALSE(item.sensorsLoading());
    EXPECT_EQ(sensors.count(), 1);
    ASSERT_TRUE(item.sensors());
    EXPECT_TRUE(item.cameraLanes().contains(DataLaneKind::lean));
    vexa::app::test::drainTasks(); // the ride with the motion lanes follows
    EXPECT_EQ(ride.count(), 1);
    EXPECT_NE(item.ride(), item.cameraRide());
    EXPECT_FALSE(item.ride()->extras().motion.empty());
}

TEST(RideItemState, ItemsGoneBeforeTheirWorkEndsAreLeftAlone) {
    vexa::test::TemporaryFolder folder;
    const auto ride = cameraRide(folder, 3);
    // Held by a raw pointer so that it can be destroyed while its read is still pending.
    auto* item = new RideItem(ride);
    // Reads the same ride, and so proves that such a read does end and deliver during the drain.
    RideItem witness(ride);
    QSignalSpy delivered(&witness, &RideItem::sensorsChanged);
    item->loadSensors();
    witness.loadSensors();
    delete item;
    vexa::app::test::drainTasks();
    // The same reads ended; only the item that lives was told.
    EXPECT_EQ(delivered.count(), 1);
    EXPECT_FALSE(witness.sensorsLoading());
}

TEST(RideItemState, ActivityLinkWithoutItsActivityUnlinks) {
    vexa::test::TemporaryFolder folder;
    RideItem item(cameraRide(folder, 3));
    const auto activity =
        std::make_shared<const Activity>(ActivityFile::load(vexa::test::fixture("fit/Activity.fit")));
    ActivityAlignment alignment;
    alignment.offset = 5;
    item.apply(DataLink{UUID::random(), alignment}, activity, UnitSystem::metric);
    EXPECT_TRUE(item.link());
    EXPECT_TRUE(item.alignedStart());
    // A link whose activity is null counts as no link. There is no drain before this call, so the
    // work begun for the first link can still be pending when the item is unlinked, and its result
    // has to be dropped.
    item.apply(DataLink{UUID::random(), alignment}, nullptr, UnitSystem::metric);
    EXPECT_FALSE(item.link());
    EXPECT_FALSE(item.linkedActivity());
    vexa::app::test::drainTasks(); // the lanes and ride made for the link arrive too late
    EXPECT_TRUE(item.activityLanes().empty());
    EXPECT_EQ(item.ride(), item.cameraRide());
}

TEST(RideItemState, OtherUnitsRebuildTheLanesButKeepTheRide) {
    vexa::test::TemporaryFolder folder;
    RideItem item(cameraRide(folder, 3));
    const auto activity =
        std::make_shared<const Activity>(ActivityFile::load(vexa::test::fixture("fit/Activity.fit")));
    ActivityAlignment alignment;
    alignment.offset = 5;
    const DataLink link{UUID::random(), alignment};
    item.apply(link, activity, UnitSystem::metric);
    vexa::app::test::drainTasks();
    // Kept to compare identity later: units change how lanes are shown, not the data, so the item
    // has to hold on to this very object.
    const std::shared_ptr<const Ride> linked = item.ride();
    EXPECT_NE(linked, item.cameraRide());
    const LaneMap metric = item.activityLanes();
    ASSERT_FALSE(metric.empty());
    // The spies start after the first drain, so they count what the change of units causes and
    // nothing from the linking.
    QSignalSpy ride(&item, &RideItem::rideChanged);
    QSignalSpy lanes(&item, &RideItem::activityLanesChanged);
    item.apply(link, activity, UnitSystem::imperial);
    EXPECT_EQ(item.ride(), linked);
    EXPECT_EQ(ride.count(), 0);
    EXPECT_EQ(lanes.count(), 0); // the metric ones show until the new ones are built
    vexa::app::test::drainTasks();
    EXPECT_EQ(lanes.count(), 1);
    EXPECT_EQ(item.activityLanes().size(), metric.size());
    // The derived ride shares the camera's telemetry rather than copying it.
    EXPECT_EQ(&linked->telemetry(), &item.cameraRide()->telemetry());
    EXPECT_EQ(linked->series(), item.cameraRide()->series());
}

TEST(RideItemState, AReadingReachesLanesSummaryAndRideAndOnlyTheNewestCounts) {
    vexa::test::TemporaryFolder folder;
    RideItem item(cameraRide(folder, 3));
    const auto readingAt = [](int64_t rpm) {
        auto reading = std::make_shared<EngineAnalysis>();
        reading->duration = 3;
        reading->rate = 10;
        // 30 values at 10 a second fill the 3 seconds of the ride. Giving all of them the same
        // speed makes it plain which reading a lane or summary came from.
        reading->rpm.assign(30, rpm);
        reading->source.assign(30, 1);
        return std::shared_ptr<const EngineAnalysis>(std::move(reading));
    };
    std::vector<std::string> told;
    // Puts the item's signals into one list in the order they arrive, which separate spies could
    // not show.
    const auto record = [&](auto signal, std::string name) {
        QObject::connect(&item, signal, [&told, name] { told.push_back(name); });
    };
    record(&RideItem::engineChanged, "engine");
    record(&RideItem::engineLanesChanged, "lanes");
    record(&RideItem::engineSummaryChanged, "summary");
    record(&RideItem::rideChanged, "ride");
    record(&RideItem::speedSamplesChanged, "samples");
    // Two readings in a row: whichever run ends last, the second one's result is what stays.
    item.setEngine(readingAt(3000));
    item.setEngine(readingAt(5000));
    // The reading itself is in place at once, while lanes, summary and ride wait for the task to
    // finish.
    EXPECT_EQ(item.engine()->rpm.front(), 5000);
    EXPECT_TRUE(item.engineLanes().empty());
    EXPECT_FALSE(item.engineSummary());
    EXPECT_EQ(item.ride(), item.cameraRide());
    vexa::app::test::drainTasks();
    // The reading is announced once per call, but the results only once: those of the first
    // reading are discarded. The new ride is announced before the samples.
    EXPECT_EQ(told, (std::vector<std::string>{"engine", "engine", "lanes", "summary", "ride", "samples"}));
    ASSERT_TRUE(item.engineSummary());
    EXPECT_EQ(*item.engineSummary(), item.engine()->summary());
    EXPECT_EQ(item.engineSummary()->median, 5000);
    ASSERT_TRUE(item.engineLanes().contains(DataLaneKind::rpm));
    EXPECT_EQ(item.engineLanes().at(DataLaneKind::rpm).values.front(), 5000.0f);
    ASSERT_TRUE(item.ride()->extras().engine);
    EXPECT_EQ(item.ride()->extras().engine->rpm.front(), 5000);
    EXPECT_FALSE(item.speedSamples().empty());

    // Taking the reading away leaves the camera's own ride.
    item.setEngine(nullptr);
    vexa::app::test::drainTasks();
    EXPECT_TRUE(item.engineLanes().empty());
    EXPECT_FALSE(item.engineSummary());
    EXPECT_EQ(item.ride(), item.cameraRide());
}

// The ride is put together from fields, so the clip's path need not exist, and with no GPS clock
// the corrections alone decide the mark.
TEST(RideItemState, AClockCorrectedByMoreThanAMinuteIsMarked) {
    Ride::Fields fields;
    fields.name = "clock";
    Ride::Chapter chapter;
    chapter.url = "/nowhere/clock.MP4";
    chapter.duration = 30;
    fields.chapters = {chapter};
    fields.creationDate = Date(std::chrono::sys_days(std::chrono::year{2024} / 5 / 1));
    RideItem item(std::make_shared<const Ride>(fields));
    EXPECT_FALSE(item.hasGPSClock());
    // Exactly sixty seconds either way is not marked, 60.5 is. Each correction replaces the one
    // before and counts from the creation date: after 60.5, a correction of -3600 gives a start
    // one hour before that date, not a minute less.
    for (const auto& [correction, corrected] : std::vector<std::pair<double, bool>>{
             {0, false}, {60, false}, {-60, false}, {60.5, true}, {-3600, true}}) {
        item.setClockCorrection(correction);
        EXPECT_EQ(item.dateIsCorrected(), corrected) << correction;
        EXPECT_EQ(item.dateText().endsWith(QStringLiteral(" (corrected)")), corrected) << correction;
        EXPECT_EQ(*item.startDate(), *fields.creationDate + std::chrono::duration<double>(correction));
    }
}

TEST(PhotoItemState, StartValuesAndTexts) {
    vexa::test::TemporaryFolder folder;
    vexa::test::writePhoto(folder / "plain.png", vexa::test::PhotoFormat::png, 40, 30);
    vexa::test::writePhoto(folder / "camera.jpg", vexa::test::PhotoFormat::jpeg, 64, 48);
    vexa::test::PhotoExif exif;
    exif.model = "Tiny Camera";
    exif.dateTimeOriginal = "2024:05:01 10:00:00";
    // The camera data goes into a file that already exists, so the photo has to be written first.
    vexa::test::writeExif(folder / "camera.jpg", exif);
    PhotoItem plain(Photo::load(folder / "plain.png"));
    EXPECT_EQ(plain.duration(), 4.0);
    EXPECT_TRUE(plain.slowZoom());
    EXPECT_TRUE(plain.framings().empty());
    EXPECT_TRUE(plain.adjust().isIdentity());
    EXPECT_EQ(plain.summary(), QStringLiteral("40×30"));
    // Built by hand because it needs a photo without any date, for which the text is empty rather
    // than a placeholder.
    const PhotoItem undated(std::make_shared<const Photo>(UUID::random(), folder / "plain.png", "plain.png",
                                                          Photo::Size{40, 30}, std::nullopt, std::nullopt,
                                                          std::nullopt, std::nullopt));
    EXPECT_TRUE(undated.dateText().isEmpty());
    PhotoItem camera(Photo::load(folder / "camera.jpg"));
    // The camera's model joins the summary only when the photo names one; the plain picture above
    // shows its size alone.
    EXPECT_EQ(camera.summary(), QStringLiteral("64×48 · Tiny Camera"));
    EXPECT_TRUE(camera.dateText().contains(QStringLiteral("2024")));
}

} // namespace
