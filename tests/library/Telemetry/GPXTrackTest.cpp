/*
 * Tests reading GPX tracks into dated points and placing those points on a video's timeline.
 * GPX::parse and GPX::parseFile return the points sorted by date, and GPX::telemetry turns them
 * into GPS samples relative to the video's start. Most documents are built from strings by the
 * helpers, which leave only the part under test to vary. Unusable points are dropped quietly,
 * whereas broken XML throws.
 */
#include "Telemetry/GPXTrack.h"

#include "Core/VexaError.h"
#include "platform/format/InternetDate.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace vexa;

namespace {

// Dereferences the parsed result without a check, so the text must be a valid date.
Date utc(const char* text) {
    return *format::parseInternetDate(text);
}

std::string document(const std::string& points) {
    return "<?xml version=\"1.0\"?><gpx><trk><trkseg>" + points + "</trkseg></trk></gpx>";
}

std::string trkpt(const std::string& attributes, const std::string& body) {
    return "<trkpt " + attributes + ">" + body + "</trkpt>";
}

// A track with one point at each of the given times.
std::vector<GPXPoint> pointsAt(std::initializer_list<const char*> times) {
    // Position, altitude and speed are the same for every point, because the time correction
    // depends on dates alone.
    std::vector<GPXPoint> points;
    for (const char* t : times)
        points.push_back(GPXPoint{utc(t), 46, 7, 0, std::nullopt});
    return points;
}

} // namespace

TEST(GPXTrack, ReadsRealFiles) {
    auto speed = GPX::parseFile(test::fixture("gpx/track_with_speed.gpx"));
    ASSERT_EQ(speed.size(), 3u);
    EXPECT_EQ(speed[0], (GPXPoint{utc("2009-03-02T14:05:52Z"), 52.330848, 5.541371, 48.962041, 1.2}));
    EXPECT_EQ(speed[2].speed, 3.2);

    auto lake = GPX::parseFile(test::fixture("gpx/cerknicko-jezero.gpx"));
    ASSERT_EQ(lake.size(), 296u); // waypoints are not track points
    EXPECT_TRUE(std::is_sorted(lake.begin(), lake.end(), [](auto& a, auto& b) { return a.date < b.date; }));
    EXPECT_EQ(lake.back().date, utc("2010-08-05T16:23:49Z"));

    EXPECT_EQ(GPX::parseFile(test::fixture("gpx/track-with-empty-segment.gpx")).size(), 9u);
    // Files that yield no track points give an empty list and no error.
    EXPECT_TRUE(GPX::parseFile(test::fixture("gpx/unicode_with_bom.gpx")).empty());
    EXPECT_TRUE(GPX::parseFile(test::fixture("gpx/gpx_with_garmin_extension.gpx")).empty());
}

TEST(GPXTrack, PointFieldsAsRead) {
    const std::string time = "<time>2020-01-01T10:00:00Z</time>";
    struct Case {
        std::string point;
        std::optional<GPXPoint> expected;
    };
    const Date t = utc("2020-01-01T10:00:00Z");
    // Latitude, longitude and a valid time are required, and without any one of them the point is
    // dropped. Altitude and speed are not: unreadable text leaves 0 and no speed, and so does
    // 1e999, which overflows a double. Speed is found under names with a prefix or a longer word,
    // such as ns3:WindSpeed, but a point element must be named exactly trkpt.
    const Case cases[] = {
        {trkpt(R"(lat="1.5" lon="2.5")", "<ele> 12.5\n</ele>" + time + "<speed>3</speed>"),
         GPXPoint{t, 1.5, 2.5, 12.5, 3}},
        {trkpt(R"(lat="1" lon="2")", time), GPXPoint{t, 1, 2, 0, std::nullopt}},
        {trkpt(R"(lat="1" lon="2")", "<ele>high</ele>" + time + "<speed>fast</speed>"),
         GPXPoint{t, 1, 2, 0, std::nullopt}},
        {trkpt(R"(lat="1" lon="2")", time + "<extensions><ns3:WindSpeed>4.5</ns3:WindSpeed></extensions>"),
         GPXPoint{t, 1, 2, 0, 4.5}},
        {trkpt(R"(lat="1" lon="2")", time + "<gpxtpx:Speed>6</gpxtpx:Speed>"), GPXPoint{t, 1, 2, 0, 6}},
        {trkpt(R"(lat="nan" lon="2")", time), std::nullopt},
        {trkpt(R"(lat="1" lon="inf")", time), std::nullopt},
        {trkpt(R"(lon="2")", time), std::nullopt},
        {trkpt(R"(lat="north" lon="2")", time), std::nullopt},
        {trkpt(R"(lat="1" lon="2")", "<ele>5</ele>"), std::nullopt},
        {trkpt(R"(lat="1" lon="2")", "<time>2020-01-01 10:00:00</time>"), std::nullopt},
        {trkpt(R"(lat="1" lon="2")", "<ele>1e999</ele>" + time), GPXPoint{t, 1, 2, 0, std::nullopt}},
        {trkpt(R"(lat="1" lon="2")", "<time>" + std::string(100000, ' ') + "2020-01-01T10:00:00Z</time>"),
         std::nullopt},
        {R"(<gpx:trkpt lat="1" lon="2">)" + time + "</gpx:trkpt>", std::nullopt},
        {R"(<rtept lat="1" lon="2">)" + time + "</rtept>", std::nullopt},
    };
    for (const Case& c : cases) {
        auto points = GPX::parse(document(c.point));
        if (c.expected) {
            // Stops before points[0] is read when the list is empty.
            ASSERT_EQ(points.size(), 1u) << c.point;
            EXPECT_EQ(points[0], *c.expected) << c.point;
        } else {
            EXPECT_TRUE(points.empty()) << c.point;
        }
    }
}

TEST(GPXTrack, SortsByDateKeepingFileOrderForTies) {
    // The last two points share a date, and only their latitudes tell them apart. Latitude 1 comes
    // first in the document, so a sort that does not keep the order of equal dates could swap
    // them.
    auto points = GPX::parse(document(trkpt(R"(lat="3" lon="0")", "<time>2020-01-01T10:00:05Z</time>") +
                                      trkpt(R"(lat="1" lon="0")", "<time>2020-01-01T10:00:01Z</time>") +
                                      trkpt(R"(lat="2" lon="0")", "<time>2020-01-01T10:00:01Z</time>")));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].lat, 1);
    EXPECT_EQ(points[1].lat, 2);
    EXPECT_EQ(points[2].lat, 3);
}

TEST(GPXTrack, BadInputFailsWithTheParserText) {
    const std::string real = test::readFile<std::string>(test::fixture("gpx/track_with_speed.gpx"));
    for (const std::string& data : {std::string("this is not xml"), real.substr(0, real.size() / 2),
                                    std::string(R"(<!DOCTYPE g [<!ENTITY e "x">]><gpx>&e;</gpx>)")}) {
        // The message and kind are examined, which EXPECT_THROW alone cannot do. FAIL ends the
        // test if parse returns normally.
        try {
            GPX::parse(data);
            FAIL() << data;
        } catch (const VexaError& error) {
            EXPECT_EQ(error.kind(), VexaError::Kind::invalidFile);
            // parse receives only text and knows no path, so the error names no file.
            EXPECT_EQ(error.file(), std::nullopt);
            EXPECT_TRUE(error.message().starts_with("GPX parse error: ")) << error.message();
            // The prefix must be followed by the XML parser's own words.
            EXPECT_GT(error.message().size(), std::string("GPX parse error: ").size());
        }
    }
    EXPECT_THROW(GPX::parseFile(std::filesystem::path("/nonexistent/ride.gpx")), std::runtime_error);
}

TEST(GPXTrack, TimezoneCorrectionPicksTheHalfHourWithMostOverlap) {
    const Date start = utc("2020-06-01T12:00:00Z");
    struct Case {
        std::vector<GPXPoint> points;
        double duration;
        double offset;
        bool fix;
        double expected;
    };
    // The video runs from 12:00 for ten minutes. A shift is tried only when nothing overlaps at
    // the user's offset, and among equally good shifts the smallest wins. In the first case +1 h
    // ends the track exactly at the start of the video, while +1.5 h covers all 600 s, hence 5400.
    // In the last case the shift is added to the user's 10 s, giving -7190.
    const Case cases[] = {
        // Three hours written in another zone: every shift from +1.5 h to +4 h covers the video.
        {pointsAt({"2020-06-01T08:00:00Z", "2020-06-01T11:00:00Z"}), 600, 0, true, 5400},
        // Only +2 h covers it; +1.5 h touches it with zero overlap.
        {pointsAt({"2020-06-01T10:00:00Z", "2020-06-01T10:30:00Z"}), 600, 0, true, 7200},
        // One second of overlap is enough to keep the offset.
        {pointsAt({"2020-06-01T11:00:00Z", "2020-06-01T12:00:01Z"}), 600, 0, true, 0},
        // Ending exactly at the video start is no overlap.
        {pointsAt({"2020-06-01T11:00:00Z", "2020-06-01T12:00:00Z"}), 600, 0, true, 1800},
        {pointsAt({"2020-06-01T08:00:00Z", "2020-06-01T11:00:00Z"}), 600, 0, false, 0},
        // Days away: nothing overlaps, the offset stays.
        {pointsAt({"2020-06-03T08:00:00Z", "2020-06-03T09:00:00Z"}), 600, 42, true, 42},
        // Track after the video, with the user's own offset as the base.
        {pointsAt({"2020-06-01T14:00:00Z", "2020-06-01T14:10:00Z"}), 600, 10, true, 10 - 7200},
    };
    for (const Case& c : cases) {
        Telemetry telemetry = GPX::telemetry(c.points, start, c.duration, c.offset, c.fix);
        ASSERT_EQ(telemetry.gps.size(), c.points.size());
        // Subtracting the plain distance between the point and the video's start leaves the offset
        // that was really applied.
        const double placed = telemetry.gps.front().time - (c.points.front().date - start).count();
        EXPECT_DOUBLE_EQ(placed, c.expected);
        // A point's time is its date minus the start plus the offset, so time 0 belongs to the
        // start minus the offset. The sign is the opposite of the one used for the points.
        EXPECT_EQ(telemetry.utcAtZero, start - std::chrono::duration<double>(c.expected));
        EXPECT_EQ(telemetry.source, Telemetry::Source::gpx);
    }
}

TEST(GPXTrack, TelemetryKeepsEveryPointAndCopiesFields) {
    const Date start = utc("2020-06-01T12:00:00Z");
    std::vector<GPXPoint> points{{utc("2020-06-01T11:59:00Z"), 46.5, 7.5, 512, 4.25},
                                 {utc("2020-06-01T12:00:30Z"), 46.6, 7.6, 0, std::nullopt},
                                 {utc("2020-06-01T13:00:00Z"), 46.7, 7.7, 3, std::nullopt}};
    // The track spans the whole video, so the correction is on but changes nothing and the offset
    // stays 5. The first point becomes -60 + 5 = -55 and the last 3600 + 5 = 3605; both lie
    // outside the 60 s video and are still kept.
    Telemetry telemetry = GPX::telemetry(points, start, 60, 5, true);
    ASSERT_EQ(telemetry.gps.size(), 3u);
    EXPECT_EQ(telemetry.gps[0], (GPSPoint{-55, 46.5, 7.5, 512, 4.25, std::nullopt, std::nullopt}));
    EXPECT_EQ(telemetry.gps[1].time, 35);
    EXPECT_EQ(telemetry.gps[2].time, 3605);
    EXPECT_TRUE(telemetry.accel.empty());
    EXPECT_EQ(telemetry.deviceName, std::nullopt);

    // Without points there is no overlap to compare, so the user's offset is kept and the clock is
    // still set from it.
    Telemetry empty = GPX::telemetry({}, start, 60, 5, true);
    EXPECT_TRUE(empty.gps.empty());
    EXPECT_EQ(empty.utcAtZero, start - std::chrono::seconds(5));
    EXPECT_EQ(empty.source, Telemetry::Source::gpx);
}
