/*
 * Checks how GPX and TCX text becomes an activity: names, sport, device, laps, times, positions
 * and sensor channels. The small helpers build a document from the inside out, with points placed
 * in a track and the track in a gpx root, so a test can vary one detail at a time. The result has
 * three outcomes: a filled activity, an empty result for well-formed XML that yields no activity,
 * and a thrown VexaError when the XML cannot be parsed. Times in an activity are seconds after its
 * start, and a missing reading is held as NaN so that rows stay lined up across channels.
 */
#include "Activity/TrackXML.h"

#include "Core/VexaError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <iterator>

namespace vexa {
namespace {

// Gives the raw tick count of the date as a double. The expected 1714557600 further down is
// 2024-05-01T10:00:00Z in seconds, so a tick has to be one second.
double since1970(Date date) {
    return date.time_since_epoch().count();
}

// The attributes are pasted straight after the version attribute, so a non-empty value must bring
// its own leading space, as " creator=\"\"" does.
std::string gpx(const std::string& body, const std::string& gpxAttributes = "") {
    return "<?xml version=\"1.0\"?><gpx version=\"1.1\"" + gpxAttributes + ">" + body + "</gpx>";
}

// The position text replaces both coordinates at once and must also start with a space. The time
// comes first in the point and the inner elements follow it.
std::string trkpt(const std::string& time, const std::string& inner = "",
                  const std::string& position = " lat=\"1\" lon=\"2\"") {
    return "<trkpt" + position + "><time>" + time + "</time>" + inner + "</trkpt>";
}

// The result must begin with the five characters "<trk>", because a later test cuts them off with
// substr(5) to put a name in front of the segment.
std::string track(const std::string& points) {
    return "<trk><trkseg>" + points + "</trkseg></trk>";
}

TEST(TrackXMLTest, TcxFileReadsLapsChannelsAndSport) {
    auto activity = TrackXML::decode(test::readFile<std::string>(test::fixture("tcx/test.tcx")), "fallback");
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->name, "fallback");
    EXPECT_EQ(activity->sport, "Running");
    EXPECT_EQ(activity->count(), 384u);
    EXPECT_DOUBLE_EQ(activity->lat[0], 35.951880198);
    EXPECT_DOUBLE_EQ(activity->lon[0], -79.0931872185);
    EXPECT_DOUBLE_EQ(activity->channels.at(ActivityMetric::altitude)[0], 178.942626953);
    EXPECT_DOUBLE_EQ(activity->channels.at(ActivityMetric::heartRate)[0], 62);
    EXPECT_DOUBLE_EQ(activity->channels.at(ActivityMetric::distance)[2], 1.10694694519);
    EXPECT_EQ(activity->laps.size(), 2u); // the first lap starts with the activity
    EXPECT_TRUE(activity->has(ActivityMetric::speed));
    EXPECT_TRUE(activity->has(ActivityMetric::grade));
    // The tolerance is wide: a total from 4400 to 5200 passes.
    EXPECT_NEAR(*activity->totalDistance(), 4800, 400);
    EXPECT_TRUE(activity->device.has_value());
}

TEST(TrackXMLTest, GpxFilesReadTheirTracks) {
    // One expected result per file. An empty metrics list means that decoding must give no
    // activity, and zero rows with metrics present means that the exact row count is left open.
    struct Case {
        const char* file;
        std::size_t rows;
        std::vector<ActivityMetric> metrics;
        std::optional<std::string> device;
    };
    using M = ActivityMetric;
    const Case cases[] = {
        {"gpx/track_with_speed.gpx", 3, {M::speed, M::distance, M::altitude, M::grade}, std::nullopt},
        {"gpx/track-with-empty-segment.gpx",
         9,
         {M::speed, M::distance, M::altitude, M::grade},
         "TC2 to GPX11 XSLT stylesheet"},
        {"gpx/cerknicko-jezero.gpx",
         0,
         {M::speed, M::distance, M::altitude, M::grade},
         "GPSBabel - http://www.gpsbabel.org"},
        {"gpx/gpx_with_garmin_extension.gpx", 0, {}, std::nullopt}, // waypoints only
        {"gpx/unicode_with_bom.gpx", 0, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto activity = TrackXML::decode(test::readFile<std::string>(test::fixture(c.file)), "fallback");
        // Nothing else can be checked without an activity, so the loop moves on before the result
        // is dereferenced.
        if (c.metrics.empty()) {
            EXPECT_FALSE(activity);
            continue;
        }
        ASSERT_TRUE(activity);
        // Zero stands for an unpinned count here; such a file still has to pass the check for more
        // than two rows below.
        if (c.rows) {
            EXPECT_EQ(activity->count(), c.rows);
        }
        EXPECT_GT(activity->count(), 2u);
        EXPECT_TRUE(activity->hasPosition());
        // This compares vectors, so the order of the metrics counts as well as their presence.
        EXPECT_EQ(activity->metrics(), c.metrics);
        EXPECT_EQ(activity->device, c.device);
    }
    auto speeds =
        TrackXML::decode(test::readFile<std::string>(test::fixture("gpx/track_with_speed.gpx")), "x");
    ASSERT_TRUE(speeds);
    // The speeds are compared without a tolerance, so they must come through unrounded and
    // unsmoothed.
    EXPECT_EQ(speeds->channels.at(M::speed), (std::vector<double>{1.2, 2.2, 3.2}));
    // A name found in the document wins over the "x" passed as fallback, even if it looks like a
    // timestamp.
    EXPECT_EQ(
        TrackXML::decode(test::readFile<std::string>(test::fixture("gpx/track-with-empty-segment.gpx")), "x")
            .value()
            .name,
        "2013-07-06T14:59:00Z");
}

TEST(TrackXMLTest, PointsNeedAZonedTime) {
    // Six points go in and three come out. 12:00:02+02:00 is 10:00:02Z and so lands at 2 s; the
    // time without a zone, the one with a space instead of T and the point with no time at all are
    // dropped without failing the document.
    auto activity =
        TrackXML::decode(gpx(track(trkpt("2024-05-01T10:00:00Z") + trkpt("2024-05-01T10:00:01.500Z") +
                                   trkpt("2024-05-01T12:00:02+02:00") + trkpt("2024-05-01T10:00:03") +
                                   trkpt("2024-05-01 10:00:04Z") + "<trkpt lat=\"1\" lon=\"2\"/>")),
                         "x");
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->times, (std::vector<double>{0, 1.5, 2}));
    EXPECT_DOUBLE_EQ(since1970(activity->start), 1714557600);
}

TEST(TrackXMLTest, ChannelsFromPrefixedAndCapitalisedElements) {
    // The names mix one prefix, two prefixes, none, and upper and lower case, which all have to
    // reach the right channel. The temperature has a space before it and a line break after it, so
    // the text must be trimmed before it is read as a number.
    const std::string inner =
        "<ele>100</ele><extensions><a:b:HR>150</a:b:HR><gpxtpx:cad>80</gpxtpx:cad><power>200</power>"
        "<ns3:atemp> 21.5\n</ns3:atemp><Speed>5</Speed></extensions>";
    auto activity = TrackXML::decode(gpx(track(trkpt("2024-05-01T10:00:00Z", inner) +
                                               trkpt("2024-05-01T10:00:01Z", "<ele>101</ele><ele></ele>"))),
                                     "x");
    ASSERT_TRUE(activity);
    using M = ActivityMetric;
    EXPECT_EQ(activity->channels.at(M::heartRate)[0], 150);
    EXPECT_EQ(activity->channels.at(M::cadence)[0], 80);
    EXPECT_EQ(activity->channels.at(M::power)[0], 200);
    EXPECT_EQ(activity->channels.at(M::temperature)[0], 21.5);
    EXPECT_EQ(activity->channels.at(M::speed)[0], 5);
    EXPECT_EQ(activity->channels.at(M::altitude)[0], 100);
    EXPECT_TRUE(std::isnan(activity->channels.at(M::altitude)[1])); // an empty ele clears the earlier one
}

TEST(TrackXMLTest, TcxTrackpointsExtensionsAndCreator) {
    const std::string tcx =
        "<TrainingCenterDatabase><Activities><Activity Sport=\"Biking\"><Lap "
        "StartTime=\"2024-05-01T10:00:05Z\">"
        "<Track><Trackpoint><Time>2024-05-01T10:00:00Z</Time><HeartRateBpm><Value>120</Value></HeartRateBpm>"
        "<Cadence><Value>99</Value></Cadence>"
        "<Extensions><ns3:TPX><ns3:Speed>7.5</ns3:Speed><ns3:Watts>210</ns3:Watts></ns3:TPX></Extensions>"
        "</Trackpoint><Trackpoint><Time>2024-05-01T10:00:10Z</Time><Position><LatitudeDegrees>45.5</"
        "LatitudeDegrees>"
        "<LongitudeDegrees>7.25</LongitudeDegrees></Position><Cadence>90</Cadence></Trackpoint></Track></Lap>"
        "<Creator><Name>Edge 1040</Name></Creator></Activity></Activities></TrainingCenterDatabase>";
    // The lap start in this document is later than the first trackpoint, the first point has no
    // position, and its cadence is wrapped in a Value element while the second one is bare.
    auto activity = TrackXML::decode(tcx, "Evening Loop");
    ASSERT_TRUE(activity);
    using M = ActivityMetric;
    EXPECT_EQ(activity->name, "Evening Loop");
    EXPECT_EQ(activity->sport, "Biking");
    EXPECT_EQ(activity->device, "Edge 1040");
    // Laps are offsets from the activity start: 10:00:05 less the first point's 10:00:00 is 5.
    EXPECT_EQ(activity->laps, (std::vector<double>{5}));
    // A point without a position keeps its row, with NaN in both coordinates, so its heart rate
    // and speed are not lost.
    EXPECT_TRUE(std::isnan(activity->lat[0]) && std::isnan(activity->lon[0]));
    EXPECT_EQ(activity->lat[1], 45.5);
    EXPECT_EQ(activity->lon[1], 7.25);
    EXPECT_EQ(activity->channels.at(M::heartRate)[0], 120);
    EXPECT_EQ(activity->channels.at(M::speed)[0], 7.5);
    EXPECT_EQ(activity->channels.at(M::power)[0], 210);
    EXPECT_TRUE(std::isnan(activity->channels.at(M::cadence)[0])); // Value outside HeartRateBpm
    EXPECT_EQ(activity->channels.at(M::cadence)[1], 90);

    // The root names "Watch" as creator, but the later creator element has an empty name. That
    // empty name overrides the attribute and leaves no device.
    auto emptyCreator =
        TrackXML::decode("<gpx creator=\"Watch\"><trk><trkseg>" + trkpt("2024-05-01T10:00:00Z") +
                             "</trkseg></trk>"
                             "<creator><name></name></creator></gpx>",
                         "x");
    EXPECT_EQ(emptyCreator->device, std::nullopt);
}

TEST(TrackXMLTest, NameDeviceAndSportOfAGpx) {
    // Three names compete here: the metadata's, the track's and the point's. The metadata name is
    // expected to win.
    const std::string body =
        "<metadata><name>Morning</name></metadata><trk><name>Later</name><type>cycling</type>"
        "<trkseg>" +
        trkpt("2024-05-01T10:00:00Z", "<name>point</name>") + "</trkseg></trk>";
    // An empty creator attribute has to give no device rather than an empty string.
    auto named = TrackXML::decode(gpx(body, " creator=\"\""), "fallback");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "Morning");
    EXPECT_EQ(named->sport, "cycling");
    EXPECT_EQ(named->device, std::nullopt);
    // Cutting "<trk>" off the helper's output lets the blank name sit in the same track as the
    // points. A name of only whitespace counts as none, so the fallback is used.
    auto unnamed = TrackXML::decode(
        gpx("<trk><name> </name>" + track(trkpt("2024-05-01T10:00:00Z")).substr(5)), "fallback");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->name, "fallback");
    // Attribute names are matched by exact case, unlike element names. LAT is not read, yet the
    // point stays, with NaN as its latitude.
    auto upperAttributes =
        TrackXML::decode(gpx(track(trkpt("2024-05-01T10:00:00Z", "", " LAT=\"1\" lon=\"2\""))), "x");
    ASSERT_TRUE(upperAttributes);
    EXPECT_TRUE(std::isnan(upperAttributes->lat[0]));
}

TEST(TrackXMLTest, MalformedDocumentsFailWithTheParserText) {
    // These are empty text, plain text, mismatched tags and a document cut after 60 characters,
    // which ends inside the opening trkpt tag.
    for (const std::string& document :
         std::vector<std::string>{"", "not xml at all", "<gpx><trk></gpx>",
                                  gpx(track(trkpt("2024-05-01T10:00:00Z"))).substr(0, 60)}) {
        try {
            TrackXML::decode(document, "x");
            // Reached only if decode returns, since broken XML must throw and not give the empty
            // result used for a document without track points.
            ADD_FAILURE() << document;
        } catch (const VexaError& error) {
            EXPECT_EQ(error.kind(), VexaError::Kind::invalidFile);
            // decode is handed text and no path, so the error cannot name a file.
            EXPECT_FALSE(error.file());
            EXPECT_TRUE(error.message().starts_with("XML parse error: ")) << error.message();
            // Some parser text must follow the prefix, but its wording is not pinned.
            EXPECT_GT(error.message().size(), std::string("XML parse error: ").size());
        }
    }
    // An entity expansion bomb is refused rather than expanded.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><gpx><trk><name>&b;</name></trk></gpx>";
    // Full expansion would give just ten times ten letters, 100 characters, so a limit that trips
    // only on huge output would not pass this.
    EXPECT_THROW(TrackXML::decode(bomb, "x"), VexaError);
}

TEST(TrackXMLTest, LocalNames) {
    // The part after the last colon is kept and lowercased, which is how differently prefixed
    // elements meet in one channel.
    EXPECT_EQ(TrackXML::localName("gpxtpx:hr"), "hr");
    EXPECT_EQ(TrackXML::localName("HR"), "hr");
    EXPECT_EQ(TrackXML::localName("a:b:Hr"), "hr");
    // With nothing after the final colon, the part before it is used instead of an empty name.
    EXPECT_EQ(TrackXML::localName("hr:"), "hr");
    // A lone colon has no part to keep and comes back unchanged.
    EXPECT_EQ(TrackXML::localName(":"), ":");
}

} // namespace
} // namespace vexa
