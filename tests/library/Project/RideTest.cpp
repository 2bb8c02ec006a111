/*
 * Loads small clips, written to a temporary folder, and checks the ride that results. The checks
 * go from the files to one joined timeline, then to its geometry, its telemetry and the series
 * built on it. Telemetry comes from the camera, a GPX file or an activity, and the source also
 * decides the start date. Expected times rest on the lengths the clips are written with, so
 * changing a helper's frame count shifts the numbers below.
 */
#include "Project/Ride.h"

#include "Activity/Activity.h"
#include "Core/VexaError.h"
#include "support/CameraClip.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace vexa;
using std::filesystem::path;

namespace {

Date utc(int hour, int minute = 0) {
    return Date(std::chrono::sys_days(std::chrono::year{2023} / 6 / 15) + std::chrono::hours(hour) +
                std::chrono::minutes(minute));
}

// Flooring to seconds drops any fraction, and flooring again to days leaves the time of day as the
// difference: 12:00:02.7 is written as 12:00:02.
std::string isoTime(Date date) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date);
    const auto days = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day ymd(days);
    const std::chrono::hh_mm_ss hms(seconds - days);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    return text;
}

// An empty list still gives a well-formed file whose track has no points, which two tests need.
// The stream closes on return, so the file is complete before a load reads it.
void writeGPX(const path& file, const std::vector<Date>& times) {
    std::ofstream out(file);
    out << "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg>";
    for (size_t i = 0; i < times.size(); ++i)
        out << "<trkpt lat=\"" << 47.3 + i * 1e-5 << "\" lon=\"8.5\"><ele>500</ele><time>"
            << isoTime(times[i]) << "</time></trkpt>";
    out << "</trkseg></trk></gpx>";
}

// At the default rate 25 frames last one second, which the durations expected below rely on.
test::TestMovie movie(int frames) {
    test::TestMovie m;
    m.width = 64;
    m.height = 48;
    m.frameCount = frames;
    m.bFrames = false;
    return m;
}

// Only a VexaError is caught; any other exception leaves the helper and fails the test. When the
// load succeeds the failure is recorded here, and the error returned just gives the caller a value
// to compare.
VexaError loadError(const std::vector<path>& urls, std::optional<path> gpx = std::nullopt) {
    try {
        Ride::load(urls, {.gpx = gpx});
    } catch (const VexaError& error) {
        return error;
    }
    ADD_FAILURE() << "load did not fail";
    return VexaError::exportFailed("none");
}

} // namespace

TEST(Ride, CameraChaptersJoinOnOneTimeline) {
    test::TemporaryFolder folder;
    test::CameraClipOptions options;
    // Five seconds cut every two give chapters of 2, 2 and 1 s, hence three files starting at 0, 2
    // and 4 s.
    options.duration = 5;
    options.chapterDuration = 2;
    options.width = 64;
    options.height = 48;
    const auto files = test::writeCameraClip(folder.path(), options);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(Ride::goproChapters(files[1]), files);

    std::vector<double> reported;
    auto ride = Ride::load(files, {}, {}, [&](double f) { reported.push_back(f); });
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->name(), "GX010001");
    EXPECT_EQ(ride->urls(), files);
    ASSERT_EQ(ride->chapters().size(), 3u);
    EXPECT_NEAR(ride->chapters()[1].start, 2, 1e-6);
    EXPECT_NEAR(ride->chapters()[2].start, 4, 1e-6);
    EXPECT_NEAR(ride->duration(), 5, 1e-6);
    EXPECT_EQ(ride->naturalSize(), (Ride::Size{64, 48}));
    EXPECT_EQ(ride->frameRate(), 30);
    EXPECT_FALSE(ride->hasAudio());
    EXPECT_EQ(reported, (std::vector<double>{0.25, 0.5, 0.75, 1}));

    const Telemetry& telemetry = ride->telemetry();
    EXPECT_EQ(telemetry.source, Telemetry::Source::gopro);
    EXPECT_EQ(telemetry.deviceName, options.deviceName);
    ASSERT_TRUE(telemetry.hasGPS());
    EXPECT_NEAR(telemetry.gps.back().time, 5, 0.2); // the third chapter's fixes are shifted by its start
    ASSERT_TRUE(ride->startDate());
    EXPECT_NEAR((*ride->startDate() - options.startUTC).count(), 0, 0.01);
    EXPECT_TRUE(ride->series()->isValid());
    // 51 entries over 5 s fit a step of 0.1 s with both ends counted: 5 × 10 + 1.
    EXPECT_EQ(ride->series()->count(), 51u);
    // Second 3 lies in the second chapter, so the lookup goes by ride time, not by time within a
    // file.
    EXPECT_NEAR(ride->series()->state(3).speed, options.speed, 0.5);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Ride::load(files, {}, stop.get_token()), Cancelled);
}

// The two chapters differ in size, rotation, rate and sound, so each expectation shows which of
// them a property was taken from.
TEST(Ride, FirstChapterDecidesGeometryAndAnyChapterGivesAudio) {
    test::TemporaryFolder folder;
    test::TestMovie first = movie(10);
    first.rotationDegrees = 90;
    first.frameDuration = media::MediaTime{1001, 30000};
    first.creationTime = "2024-05-01T10:20:30.000000Z";
    test::writeTestMovie(folder / "first.mp4", first);
    test::TestMovie second = movie(25);
    second.width = 128;
    second.height = 96;
    second.audio = true;
    test::writeTestMovie(folder / "second.mp4", second);

    auto ride = Ride::load({folder / "first.mp4", folder / "second.mp4"}, {.name = ""});
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->name(), "");
    EXPECT_EQ(ride->naturalSize(), (Ride::Size{64, 48}));
    EXPECT_EQ(ride->displaySize(), (Ride::Size{48, 64}));
    EXPECT_EQ(ride->orientation(), 6);
    EXPECT_EQ(ride->frameRate(), double(float(30000.0 / 1001))); // kept at the camera's 32-bit precision
    EXPECT_TRUE(ride->hasAudio());
    EXPECT_FALSE(ride->chapters()[0].audioTrack);
    // Each chapter counts at its own rate: ten frames of 1001/30000 s are about 0.334 s, and the
    // second's 25 frames add 1 s.
    EXPECT_NEAR(ride->duration(), 10 * 1001 / 30000.0 + 1, 1e-3);
    EXPECT_EQ(ride->telemetry(), Telemetry{});
    EXPECT_FALSE(ride->series()->isValid());
    ASSERT_TRUE(ride->creationDate());
    EXPECT_EQ(ride->startDate(), ride->creationDate());
}

// Each transform is a, b, c, d and a translation. The display size is |a|·w + |c|·h by |b|·w +
// |d|·h, the box around the turned frame, so signs and translation do not affect it. The last row
// gives 768 + 648 = 1416 by 1152 + 432 = 1584, and its turn of about 56° takes the code of the
// nearer quarter turn, 6.
TEST(Ride, OrientationAndDisplaySizeFollowTheTransform) {
    struct Case {
        media::AffineTransform transform;
        Ride::Size display;
        int orientation;
    };
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, {1920, 1080}, 1},
        {{0, 1, -1, 0, 1080, 0}, {1080, 1920}, 6},
        {{0, -1, 1, 0, 0, 1920}, {1080, 1920}, 8},
        {{-1, 0, 0, -1, 1920, 1080}, {1920, 1080}, 3},
        {{0.4, 0.6, -0.6, 0.4, 0, 0}, {1920 * 0.4 + 1080 * 0.6, 1920 * 0.6 + 1080 * 0.4}, 6},
    };
    for (const Case& c : cases) {
        Ride::Fields fields;
        fields.naturalSize = {1920, 1080};
        fields.preferredTransform = c.transform;
        Ride ride(fields);
        EXPECT_NEAR(ride.displaySize().width, c.display.width, 1e-9);
        EXPECT_NEAR(ride.displaySize().height, c.display.height, 1e-9);
        EXPECT_EQ(ride.orientation(), c.orientation);
    }
}

TEST(Ride, LoadFailures) {
    test::TemporaryFolder folder;
    EXPECT_EQ(loadError({}).errorDescription(), "file: no input files");

    test::CameraClipOptions noVideo;
    noVideo.video = false;
    const auto metadataOnly = test::writeCameraClip(folder.path(), noVideo);
    EXPECT_EQ(loadError(metadataOnly).errorDescription(), "GX010001.MP4 has no video track");

    // A damaged file fails cleanly with the media layer's error.
    const auto bytes = test::readFile<std::string>(test::fixture("camera/karma.mp4"));
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before the load opens the file.
    std::ofstream(folder / "cut.mp4", std::ios::binary) << bytes.substr(0, 4096);
    EXPECT_ANY_THROW(Ride::load({folder / "cut.mp4"}));

    test::writeTestMovie(folder / "undated.mp4", movie(5));
    writeGPX(folder / "empty.gpx", {});
    EXPECT_EQ(loadError({folder / "undated.mp4"}, folder / "empty.gpx").errorDescription(),
              "No GPS telemetry: cannot determine video start time to align GPX");
    // The same undated movie now fails on the track's syntax, so a parse error is reported ahead
    // of the missing start time.
    std::ofstream(folder / "broken.gpx") << "<gpx><trk>";
    EXPECT_TRUE(loadError({folder / "undated.mp4"}, folder / "broken.gpx")
                    .message()
                    .starts_with("GPX parse error: "));
    EXPECT_THROW(Ride::load({folder / "undated.mp4"}, {.gpx = folder / "missing.gpx"}), std::runtime_error);
}

TEST(Ride, GPXReplacesCameraTelemetryAndIsPlacedByHalfHours) {
    test::TemporaryFolder folder;
    test::CameraClipOptions options;
    options.duration = 3;
    options.width = 64;
    options.height = 48;
    const auto files = test::writeCameraClip(folder.path(), options); // created 10:00 UTC
    // Logged two hours off: 12:00 to 12:10.
    std::vector<Date> times;
    for (int s = 0; s <= 600; s += 2)
        times.push_back(utc(12) + std::chrono::seconds(s));
    writeGPX(folder / "track.gpx", times);

    auto ride = Ride::load(files, {.gpx = folder / "track.gpx", .name = "Morning"});
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->name(), "Morning");
    EXPECT_EQ(ride->gpxURL(), folder / "track.gpx");
    // 12:00 is four half hours after the clip's 10:00, so the track moves by two hours and its
    // first fix lands at video time 0. That shift is not reported as an offset, and the start date
    // follows the track's clock.
    EXPECT_EQ(ride->gpxOffset(), 0);
    const Telemetry& telemetry = ride->telemetry();
    EXPECT_EQ(telemetry.source, Telemetry::Source::gpx);
    EXPECT_TRUE(telemetry.accel.empty()); // the camera's own track was not read
    ASSERT_EQ(telemetry.gps.size(), times.size());
    EXPECT_NEAR(telemetry.gps.front().time, 0, 1e-6);
    EXPECT_NEAR((*ride->startDate() - (*ride->creationDate() + std::chrono::hours(2))).count(), 0, 1e-6);

    writeGPX(folder / "empty.gpx", {});
    // An empty track is accepted here because the clip has a creation date to go by. With no
    // points to align, the offset alone moves the start: 10:00:00 less 7 s is 09:59:53. The
    // camera's own fixes do not fill the gap.
    auto noPoints = Ride::load(files, {.gpx = folder / "empty.gpx", .gpxOffset = 7});
    ASSERT_TRUE(noPoints);
    EXPECT_TRUE(noPoints->telemetry().gps.empty());
    EXPECT_EQ(noPoints->telemetry().source, Telemetry::Source::gpx);
    EXPECT_EQ(noPoints->startDate(), *noPoints->creationDate() - std::chrono::seconds(7));
}

TEST(Ride, RealCameraFileWithoutGPS) {
    auto ride = Ride::load({test::fixture("camera/karma.mp4")});
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->name(), "karma");
    EXPECT_GT(ride->duration(), 10);
    // The recording has accelerometer data but no fixes, so the telemetry is kept while the series
    // is invalid. Asking that series for a state still works and gives speed 0.
    EXPECT_FALSE(ride->telemetry().hasGPS());
    EXPECT_FALSE(ride->telemetry().accel.empty());
    EXPECT_FALSE(ride->series()->isValid());
    EXPECT_EQ(ride->series()->state(5).speed, 0);
}

TEST(Ride, GoproChapterDiscovery) {
    test::TemporaryFolder folder;
    auto touch = [&](const char* name) { std::ofstream(folder / name) << "x"; };
    for (const char* name : {"GX010123.MP4", "GX020123.MP4", "GX030123.MP4", "GX050123.MP4", "GH020777.MP4",
                             "GH030777.MP4", "gx010123.mp4", "GX01012A.MP4", "GX0101234.MP4", "IMG_0001.MOV"})
        touch(name);
    auto list = [&](std::initializer_list<const char*> names) {
        std::vector<path> result;
        for (const char* n : names)
            result.push_back(folder / n);
        return result;
    };
    struct Case {
        const char* given;
        std::vector<path> expected;
    };
    // A run may begin at 02 when 01 is absent, and it stops at the first gap: without chapter 04,
    // asking with 05 gives 01 to 03 and not 05 itself. A name that is not on disk, or does not fit
    // the upper-case pattern with two chapter digits and four file digits, comes back alone.
    const Case cases[] = {
        {"GX030123.MP4", list({"GX010123.MP4", "GX020123.MP4", "GX030123.MP4"})},
        {"GX050123.MP4", list({"GX010123.MP4", "GX020123.MP4", "GX030123.MP4"})},
        {"GH030777.MP4", list({"GH020777.MP4", "GH030777.MP4"})},
        {"GP019999.MP4", list({"GP019999.MP4"})},
        {"gx010123.mp4", list({"gx010123.mp4"})},
        {"GX01012A.MP4", list({"GX01012A.MP4"})},
        {"GX0101234.MP4", list({"GX0101234.MP4"})},
        {"IMG_0001.MOV", list({"IMG_0001.MOV"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ride::goproChapters(folder / c.given), c.expected) << c.given;
}

TEST(Ride, CopiesGetNewIdentityAndShareWhatTheyKeep) {
    test::TemporaryFolder folder;
    test::writeTestMovie(folder / "clip.mp4", movie(50)); // 2 s
    auto ride = Ride::load({folder / "clip.mp4"});
    ASSERT_TRUE(ride);

    RideExtras extras;
    extras.activityOffset = 12;
    auto copy = ride->with(extras);
    EXPECT_NE(copy->id(), ride->id());
    EXPECT_EQ(copy->chapters(), ride->chapters());
    EXPECT_EQ(copy->duration(), ride->duration());
    EXPECT_EQ(copy->extras().activityOffset, 12);
    // Extras never change the telemetry: a copy shares it and its series.
    EXPECT_EQ(&copy->telemetry(), &ride->telemetry());
    EXPECT_EQ(copy->series(), ride->series());

    Activity activity("ride.fit", utc(9));
    activity.times = {94.9, 95, 96, 97, 98, 99};
    activity.lat = {47.3, 47.3, std::nan(""), 47.30001, 47.30002, 47.30003};
    activity.lon = {8.5, 8.5, 8.5, 8.5, 8.5, 8.5};
    activity.channels[ActivityMetric::speed] = {1, 1, 1, std::nan(""), 2, 2};
    // The second argument is the activity second that falls at video time 0, so 100 turns the rows
    // into −5.1, −5, −4, −3, −2 and −1 s.
    auto linked = copy->withGPS(activity, 100);
    const Telemetry& telemetry = linked->telemetry();
    ASSERT_EQ(telemetry.gps.size(), 4u); // 94.9 s falls before −5 s; one row has no position
    EXPECT_EQ(telemetry.gps[0], (GPSPoint{-5, 47.3, 8.5, 0, 1, 3, std::nullopt}));
    // This is the row at 97 s, second once the row without a latitude is dropped. Its NaN speed
    // becomes no value rather than 0, and the position is kept.
    EXPECT_EQ(telemetry.gps[1].speed, std::nullopt);
    EXPECT_EQ(telemetry.source, Telemetry::Source::activity);
    EXPECT_EQ(telemetry.utcAtZero, activity.start + std::chrono::seconds(100));
    // Placing the activity at 100 does not touch the extras, so the offset stored there can differ
    // from the one used.
    EXPECT_EQ(linked->extras().activityOffset, 12);
    EXPECT_EQ(linked->gpxURL(), std::nullopt);
    EXPECT_NE(linked->id(), copy->id());
    EXPECT_NE(linked->series(), copy->series());
}
