/*
 * Checks the map from field name to text that values builds out of a post, the ride's facts,
 * optional chapters and a locale, and the plain text that plainText lays out from a title, a text
 * and such fields. A fact that is missing or unusable leaves its key in the map with an empty
 * text, so a lookup by name still succeeds. The tests of values start from post() and change only
 * what they are about.
 */
#include "Publish/PublishField.h"

#include "Publish/FactFormatter.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/format/InternetDate.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// Clearing the hashtags and fixing the zone keeps the expected texts free of what a new post
// starts with and of the computer's zone. The tests that want nearly all fields empty depend on
// it.
PublishPost post(PublishPlatform platform = PublishPlatform::youtube) {
    PublishPost p("Ride", platform, PublishPost::Source::timeline());
    p.hashtags.clear();
    p.timeZone = "UTC";
    return p;
}

TEST(PublishField, NoFactsLeaveOnlyPostTexts) {
    PublishPost p = post();
    p.hashtags = {"#a", "#b"};
    // The link without a label is written as its bare address, and the one whose address is only
    // blanks is dropped although it has a label.
    p.links = {PublishLink("Map", "https://m"), PublishLink("", "https://n"), PublishLink("Blank", " \t ")};
    const auto values = vexa::values(p, RideFacts(), std::nullopt, "en_US");
    ASSERT_EQ(values.size(), 32u);
    for (const auto& [name, text] : values)
        if (name != "sport" && name != "links" && name != "hashtags") {
            EXPECT_EQ(text, "") << name;
        }
    EXPECT_EQ(values.at("sport"), "Motorcycle");
    EXPECT_EQ(values.at("links"), "Map: https://m\nhttps://n");
    EXPECT_EQ(values.at("hashtags"), "#a #b");
}

TEST(PublishField, Places) {
    PublishPost p = post();
    // The item's name stands in for the town, which gives "Slickrock, Utah" without Moab. An end
    // equal to the start adds nothing, so endPlace stays empty.
    p.startPlace = PlaceName{"Slickrock", "Moab", "Utah", "US"};
    p.endPlace = p.startPlace;
    auto values = vexa::values(p, RideFacts(), std::nullopt, "en_US");
    EXPECT_EQ(values.at("place"), "Slickrock, Utah");
    EXPECT_EQ(values.at("placeName"), "Slickrock");
    EXPECT_EQ(values.at("endPlace"), "");
    EXPECT_EQ(values.at("region"), "Utah");
    // Without a name of its own the end falls back to its town. It now differs from the start, so
    // it is shown.
    p.endPlace = PlaceName{std::nullopt, "Green River", "Utah", "US"};
    EXPECT_EQ(vexa::values(p, RideFacts(), std::nullopt, "en_US").at("endPlace"), "Green River, Utah");
    // The places are still set on the post; the detail alone has to blank all four fields.
    p.placeDetail = PlaceDetail::none;
    values = vexa::values(p, RideFacts(), std::nullopt, "en_US");
    for (const char* name : {"place", "placeName", "endPlace", "region"})
        EXPECT_EQ(values.at(name), "") << name;
}

TEST(PublishField, FactsInThePostsUnitsLocaleAndZone) {
    RideFacts facts;
    // Denver is seven hours behind UTC on this day, so 04:30 on 1 March becomes 21:30 on 28
    // February. Both the date and the time would show a zone that was not applied.
    facts.date = *format::parseInternetDate("2026-03-01T04:30:00Z");
    // Thirty metres still print, as "0,0 km", but so short a ride gives no average speed.
    facts.distance = 30;
    facts.movingTime = 1;
    // The halves show the rounding: 44.5 becomes 45 and 212.5 becomes 213, where rounding to even
    // would give 44 and 212.
    facts.maxLean = 44.5;
    facts.peakG = 1.5;
    facts.avgPower = 212.5;
    // Zero is a real reading for heart rate and height and is printed, unlike a distance of zero,
    // which is left out in the thresholds test below.
    facts.avgHeartRate = 0;
    facts.highestPoint = 0;
    // 3725 seconds are 3600 + 2 × 60 + 5, hence "1:02:05"; the hour appears only when there is
    // one, as "1:15" for the second chapter shows.
    facts.videoLength = 3725;
    facts.clips = 4;
    facts.camera = "GoPro HERO12 Black";
    PublishPost p = post();
    p.units = PublishUnits::metric;
    p.timeZone = "America/Denver";
    auto values = vexa::values(p, facts, std::vector<VideoChapter>{{0, "Start"}, {75, "Climb"}}, "de_DE");
    EXPECT_EQ(values.at("date"), "28.02.2026");
    EXPECT_EQ(values.at("time"), "21:30");
    EXPECT_EQ(values.at("distance"), "0,0 km");
    EXPECT_EQ(values.at("averageSpeed"), "");
    EXPECT_EQ(values.at("maxLean"), "45°");
    EXPECT_EQ(values.at("peakG"), "1.5 g");
    EXPECT_EQ(values.at("avgPower"), "213 W");
    EXPECT_EQ(values.at("avgHeartRate"), "0 bpm");
    EXPECT_EQ(values.at("highestPoint"), "0 m");
    EXPECT_EQ(values.at("videoLength"), "1:02:05");
    EXPECT_EQ(values.at("clips"), "4");
    EXPECT_EQ(values.at("camera"), "GoPro HERO12 Black");
    EXPECT_EQ(values.at("chapters"), "0:00 Start\n1:15 Climb");

    p.timeZone = "Not/AZone";
    // An unknown zone falls back to the computer's, so the expected date is computed here rather
    // than written out, as it depends on where the test runs.
    const FactFormatter local{p.units, "en_US", format::currentTimeZone()};
    EXPECT_EQ(vexa::values(p, facts, std::nullopt, "en_US").at("date"), local.date(*facts.date));

    // Without a zone of its own the post takes the zone at the ride's first fix, not the computer's.
    p.timeZone.reset();
    // This point in Utah keeps the same time as Denver, so the clock reads 21:30 again.
    facts.start = RideFacts::Coordinate{38.5733, -109.5498};
    EXPECT_EQ(vexa::values(p, facts, std::nullopt, "de_DE").at("time"), "21:30");
}

TEST(PublishField, ThresholdsAndNonFiniteFacts) {
    // A lean of 0.6 would round to 1° yet is left out, so the threshold looks at the value before
    // rounding. Video lengths drop the fraction: 59.9 seconds give "0:59", not "1:00".
    const std::vector<std::tuple<std::string, double, std::string>> cases = {
        {"maxLean", 0.6, ""},          {"maxLean", 1.4, "1°"}, {"videoLength", 75, "1:15"},
        {"videoLength", 59.9, "0:59"}, {"videoLength", 0, ""}, {"elevationGain", 0.9, ""},
        {"distance", 0, ""},
    };
    for (const auto& [name, value, expected] : cases) {
        RideFacts facts;
        if (name == "maxLean") facts.maxLean = value;
        if (name == "videoLength") facts.videoLength = value;
        if (name == "elevationGain") facts.elevationGain = value;
        if (name == "distance") facts.distance = value;
        EXPECT_EQ(vexa::values(post(), facts, std::nullopt, "en_US").at(name), expected)
            << name << " " << value;
    }
    // Infinite and NaN facts count as missing, the date included. Only the sport keeps its text,
    // as it does for a ride with no facts.
    RideFacts broken;
    for (auto* fact :
         {&broken.distance, &broken.movingTime, &broken.topSpeed, &broken.highestPoint, &broken.maxLean,
          &broken.peakG, &broken.avgPower, &broken.avgCadence, &broken.temperature, &broken.videoLength})
        *fact = INFINITY;
    broken.avgHeartRate = NAN;
    broken.date = Date(std::chrono::duration<double>(NAN));
    for (const auto& [name, text] : vexa::values(post(), broken, std::nullopt, "en_US"))
        if (name != "sport") {
            EXPECT_EQ(text, "") << name;
        }
}

TEST(PublishField, PeakGKeepsAPointInEveryLocale) {
    RideFacts facts;
    facts.peakG = 1.5;
    // Peak g does not follow the locale the way distance does, which de_DE writes with a comma.
    for (const char* locale : {"en_US", "de_DE", "en_US_POSIX"})
        EXPECT_EQ(vexa::values(post(), facts, std::nullopt, locale).at("peakG"), "1.5 g");
}

TEST(PublishPostText, StravaPost) {
    PublishPost p("Evening loop", PublishPlatform::strava, PublishPost::Source::timeline());
    // Strava has no presets, so there is no "Video:" line, and the visibility row shows the value
    // a new post starts with.
    EXPECT_EQ(p.plainText("T", "X", {}),
              "Strava \u2013 Evening loop\n\nACTIVITY NAME\nT\n\nDESCRIPTION\nX\n\nSET IN STRAVA\nWho can "
              "see: Everyone\n");
}

TEST(PublishPostText, BlocksAppearWhenTheyHaveContent) {
    PublishPost p("Loop", PublishPlatform::youtube, PublishPost::Source::timeline());
    p.tags = {"dirt bike", "enduro"};
    p.notes = " \n ";
    // Rows with an empty value are left out, which leaves Category. Location is filled from the
    // "place" field instead. The DESCRIPTION heading stays even though its text is empty, while
    // the blank notes get no block.
    p.settings = {
        {"visibility", ""}, {"category", "Sports"}, {"madeForKids", ""}, {"altered", ""}, {"comments", ""}};
    const std::map<std::string, std::string> fields = {{"place", "Moab, Utah"}};
    EXPECT_EQ(p.plainText("Title", "", fields),
              "YouTube \u2013 Loop\nVideo: not rendered yet (YouTube \u2013 "
              "1080p 16:9)\n\nTITLE\nTitle\n\nDESCRIPTION\n\n\n"
              "TAGS\ndirt bike, enduro\n\nSET IN YOUTUBE STUDIO\nCategory: Sports\nLocation: Moab, Utah\n");
    p.videoFile = "video.mp4";
    // Blanks decide only whether the notes appear; the text itself is printed untrimmed, so the
    // space after "day" must survive.
    p.notes = "Shot on a\nsunny day ";
    p.postedAt = *format::parseInternetDate("2026-03-01T09:15:00Z");
    p.postURL = "https://youtu.be/x";
    const std::string text = p.plainText("Title", "Text", fields);
    EXPECT_NE(text.find("Video: video.mp4 (YouTube \u2013 1080p 16:9)\n"), std::string::npos);
    EXPECT_NE(text.find("\n\nPOSTED\n"), std::string::npos);
    EXPECT_NE(text.find("\nhttps://youtu.be/x\n\nNOTES\nShot on a\nsunny day \n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("day \n"));

    // With a preset that can't be found the whole video line goes, even though a video file is
    // recorded.
    p.presetID = "no-such-preset";
    EXPECT_EQ(p.plainText("Title", "Text", fields).find("Video:"), std::string::npos);

    // Instagram has no title, so the one passed in is ignored, and its text goes under CAPTION.
    PublishPost instagram("Reel", PublishPlatform::instagram, PublishPost::Source::timeline());
    const std::string caption = instagram.plainText("ignored", "Hi", {});
    EXPECT_EQ(caption.find("TITLE"), std::string::npos);
    EXPECT_NE(caption.find("\n\nCAPTION\nHi\n"), std::string::npos);
}

} // namespace
} // namespace vexa
