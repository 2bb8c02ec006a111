/*
 * Checks a publishing post both as a value and as stored JSON: what a new one takes from its
 * platform, how it is written and read back, and what it derives for its status, folder name,
 * hashtags, tags and settings. The encoding tests build a post, write it with encoded(), read it
 * back through decode() and compare the whole values, while the refusal tests expect
 * JSONDecodeError. The last test goes through readStoredPost() instead, which also shortens text
 * that is too long and reports that through a flag.
 */
#include "Publish/PublishPost.h"

#include "Publish/StoredPost.h"
#include "platform/format/InternetDate.h"

#include <ctime>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using namespace std::chrono;

Date at(std::string_view internetDate) {
    // The parser's optional is dereferenced unchecked, so only pass dates that parse.
    return *format::parseInternetDate(internetDate);
}

// Noon of a day in the process's time zone; every zone, UTC−12 to UTC+14, has its own.
Date localNoon(int year, int month, int day) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 1 March 2026 is tm_year 126 and tm_mon
    // 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // A negative value makes mktime work out whether daylight saving applies on that day; 0 would
    // shift noon by an hour in zones that are on summer time.
    local.tm_isdst = -1;
    return Date(std::chrono::duration<double>(double(std::mktime(&local))));
}

PublishPost read(std::string_view json) {
    return PublishPost::decode(json);
}

TEST(PublishPost, NewPostTakesThePlatformsDefaults) {
    const PublishPost shorts("Loop", PublishPlatform::youtubeShorts, PublishPost::Source::timeline());
    EXPECT_EQ(shorts.presetID, "youtube-shorts");
    EXPECT_EQ(shorts.hashtags, std::vector<std::string>{"#shorts"});
    EXPECT_EQ(shorts.titleTemplate, info(PublishPlatform::youtubeShorts).defaultTitleTemplate);
    EXPECT_EQ(shorts.sport, "Motorcycle");
    // A new post is stamped in whole seconds because the file holds no fractions; otherwise it
    // would not equal itself after being written and read.
    const double created = shorts.created.time_since_epoch().count();
    EXPECT_EQ(created, std::floor(created));
    EXPECT_EQ(shorts.status(), PublishPost::Status::draft);

    EXPECT_EQ(shorts.preset()->id, "youtube-shorts");
    const PublishPost strava("Loop", PublishPlatform::strava, PublishPost::Source::timeline());
    // A platform without a preset leaves presetID empty, and preset() then gives nothing instead
    // of a fallback.
    EXPECT_FALSE(strava.presetID);
    EXPECT_FALSE(strava.preset());
}

TEST(PublishPost, WritesSortedKeysWholeSecondDatesAndLeavesAbsentFieldsOut) {
    PublishPost post("A/B", PublishPlatform::strava,
                     PublishPost::Source::clip("/rides/GX010001.MP4", 1.5, 20));
    // The .75 is there to be lost: the written date is cut to 09:15:00, which is why the post's
    // own date is set back to the whole second before the comparison below.
    post.created = at("2026-03-01T09:15:00.75Z");
    const std::string json = post.encoded();
    EXPECT_THAT(json, testing::HasSubstr("\"created\": \"2026-03-01T09:15:00Z\""));
    EXPECT_THAT(json, testing::HasSubstr("\"path\": \"/rides/GX010001.MP4\""));
    // An empty map is still written as {}, unlike the optional fields checked next, whose keys are
    // left out altogether.
    EXPECT_THAT(json, testing::HasSubstr("\n  \"chapterTitles\": {},\n"));
    // "text" is searched for with its quotes because the bare word would also match the
    // textTemplate key, which is written.
    for (const char* absent : {"presetID", "\"text\"", "videoFile", "renderedAt", "renderedFrom", "postedAt",
                               "postURL", "startPlace", "endPlace", "timeZone"})
        EXPECT_THAT(json, testing::Not(testing::HasSubstr(absent))) << absent;
    EXPECT_LT(json.find("\"chapterTitles\""), json.find("\"created\""));

    PublishPost back = PublishPost::decode(json);
    post.created = at("2026-03-01T09:15:00Z");
    EXPECT_EQ(back, post);
}

TEST(PublishPost, RoundTripsEveryFieldButLinkIds) {
    PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::compare());
    post.startPlace = PlaceName{"Slickrock", "Moab", "Utah", std::nullopt};
    // A place with no names in it is still a place: it must come back present and empty, not as an
    // absent endPlace.
    post.endPlace = PlaceName{};
    post.timeZone = "America/Denver";
    post.text = "Hand written";
    post.tags = {"dirt bike"};
    post.links = {PublishLink("Map", "https://example.com/a/b")};
    post.chapterTitles = {{"1", "Start"}};
    post.settings = {{"visibility", "Unlisted"}};
    post.videoFile = "video.mp4";
    post.renderedAt = at("2026-03-02T10:00:00Z");
    post.renderedFrom = "abc";
    post.postedAt = at("2026-03-03T11:00:00Z");
    post.postURL = "https://youtu.be/x";
    const std::string json = post.encoded();
    EXPECT_THAT(json, testing::HasSubstr("https://example.com/a/b")); // "/" unescaped
    PublishPost back = PublishPost::decode(json);
    EXPECT_NE(back, post); // links get fresh ids
    // With the id copied over, the posts must be equal, which shows that the id was the only thing
    // lost.
    back.links[0].id = post.links[0].id;
    EXPECT_EQ(back, post);
}

TEST(PublishPost, MissingKeysTakeDefaults) {
    // The platform is the one key a post cannot do without, and a null text reads the same as a
    // missing one.
    const PublishPost post = read(R"({"platform":"strava","text":null})");
    EXPECT_EQ(post.name, "Post");
    EXPECT_EQ(post.source, PublishPost::Source::timeline());
    EXPECT_FALSE(post.presetID);
    EXPECT_EQ(post.scope, FactScope::ride);
    EXPECT_EQ(post.units, PublishUnits::imperial);
    EXPECT_EQ(post.placeDetail, PlaceDetail::area);
    EXPECT_EQ(post.textTemplate, info(PublishPlatform::strava).defaultTextTemplate);
    EXPECT_FALSE(post.text);
    // A missing date becomes the moment of reading, so the check allows a few seconds between the
    // two clock readings.
    EXPECT_LT(abs(post.created.time_since_epoch() - system_clock::now().time_since_epoch()), 5s);
    // Decoding does not fall back on what a new post starts with: a new Shorts post has #shorts,
    // but a stored one without the key has no hashtags.
    EXPECT_TRUE(read(R"({"platform":"youtubeShorts"})").hashtags.empty());
}

TEST(PublishPost, RefusesWhatDoesNotRead) {
    // Apart from the first two and the cut-off last one, each text has a valid platform and one
    // wrong part, so the refusal must come from that part. Raw values are matched by case: "Ride"
    // is refused as a scope.
    for (const char* json : {
             R"({})",
             R"({"platform":null})",
             R"({"platform":"YouTube"})",
             R"({"platform":"strava","scope":"Ride"})",
             R"({"platform":"strava","units":3})",
             R"({"platform":"strava","id":"not-an-id"})",
             R"({"platform":"strava","created":"yesterday"})",
             R"({"platform":"strava","source":{"clip":{"path":"P","start":1}}})",
             R"({"platform":"strava","source":{"clip":[]}})",
             R"({"platform":"strava","settings":{"a":1}})",
             R"({"platform":"strava","startPlace":{"town":7}})",
             R"({"platform":"strava",)",
         })
        EXPECT_THROW(read(json), JSONDecodeError) << json;
    // A source is an object with one key naming its kind, so two known kinds are ambiguous and
    // must be refused, not settled by picking one.
    try {
        read(R"({"platform":"strava","source":{"timeline":{},"compare":{}}})");
        FAIL();
    } catch (const JSONDecodeError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("Invalid number of keys found, expected one."));
    }
    // Unknown keys are passed over both inside the clip and beside it; y does not count towards
    // the one key a source may have.
    EXPECT_EQ(
        read(R"({"platform":"strava","source":{"clip":{"path":"P","start":1,"end":2,"x":0},"y":1}})").source,
        PublishPost::Source::clip("P", 1, 2));
}

TEST(PublishPost, TruncatedAndDeeplyNestedFilesFailCleanly) {
    PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::clip("P", 1, 2));
    post.startPlace = PlaceName{"A", "B", "C", "D"};
    post.links = {PublishLink("L", "https://x")};
    const std::string json = post.encoded();
    // Stops one byte short of the whole text, so no prefix may read. This also means encoded()
    // must end with its closing brace: with a newline after it, the longest prefix would be a
    // complete post.
    for (size_t length = 0; length < json.size(); ++length)
        EXPECT_THROW(read(std::string_view(json).substr(0, length)), JSONDecodeError) << length;
    // A reader that recursed once per bracket could run out of stack here; it has to give an
    // ordinary decode error instead.
    const std::string deep = R"({"platform":"strava","notes":)" + std::string(100000, '[');
    EXPECT_THROW(read(deep), JSONDecodeError);
}

TEST(PublishPost, NonFiniteClipTimesDoNotWrite) {
    // JSON has no way to write NaN, so encoding throws rather than storing a clip end that could
    // not be read back as a number.
    const PublishPost post("A", PublishPlatform::youtube, PublishPost::Source::clip("P", 0, NAN));
    EXPECT_THROW(post.encoded(), JSONEncodeError);
}

TEST(PublishPost, StatusFollowsPostedAtThenVideoFile) {
    PublishPost post("A", PublishPlatform::youtube, PublishPost::Source::timeline());
    // Presence decides, not content: even an empty file name counts as rendered.
    post.videoFile = "";
    EXPECT_EQ(post.status(), PublishPost::Status::rendered);
    post.videoFile.reset();
    // The video is gone by now, so a posting date alone is enough for posted.
    post.postedAt = post.created;
    EXPECT_EQ(post.status(), PublishPost::Status::posted);
    EXPECT_EQ(rawValue(post.status()), "Posted");
}

TEST(PublishPost, FolderNameIsAValidFileName) {
    PublishPost post("A/B: C", PublishPlatform::youtube, PublishPost::Source::timeline());
    post.created = localNoon(2026, 3, 1); // the folder is named by the local date, in any time zone
    // The slash and the colon each turn into a hyphen, and the space after the colon stays, giving
    // "A-B- C".
    EXPECT_EQ(post.folderName(), "2026-03-01 YouTube \u2013 A-B- C");
    post.name = "";
    EXPECT_EQ(post.folderName(), "2026-03-01 YouTube \u2013 ");
    post.name = "two\nlines\t\x7F";
    // Newline, tab and DEL each become one space. The last two make the pair of spaces at the end,
    // which is not trimmed.
    EXPECT_EQ(post.folderName(), "2026-03-01 YouTube \u2013 two lines  ");
    post.name.clear();
    for (int i = 0; i < 200; ++i)
        post.name += "e\u0301"; // three bytes a character
    // The date, platform and dash take 23 bytes, leaving 232 of the 255 for the name. 77
    // characters of three bytes fill 231, so the result has 254 bytes; the lower limit of 253
    // allows for at most two bytes that cannot hold a whole character.
    const std::string name = post.folderName();
    EXPECT_LE(name.size(), 255u);
    EXPECT_GE(name.size(), 253u);
    EXPECT_TRUE(name.ends_with("e\u0301"));
    // A numbered folder is cut further so that the number still fits.
    const std::string numbered = post.folderName(" 12");
    EXPECT_LE(numbered.size(), 255u);
    EXPECT_TRUE(numbered.ends_with("e\u0301 12"));
}

TEST(PublishPost, HashtagsFromTypedText) {
    // Commas, white space and a new # each end a tag, and a hyphen is dropped from within one.
    // Repeats are found without regard to case, beyond ASCII too, and the first spelling is kept.
    // A # with nothing after it gives no tag, and a combining accent stays with its letter.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"#Enduro, enduro #dirt-bike", {"#Enduro", "#dirtbike"}},
        {"a#b", {"#a", "#b"}},
        {"#2024 ___", {"#2024", "#___"}},
        {"#, #", {}},
        {"#Ünter ünter\n#caf\u00E9", {"#Ünter", "#caf\u00E9"}},
        {"#cafe\u0301", {"#cafe\u0301"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(PublishPost::hashtagsFrom(text), expected) << text;
}

TEST(PublishPost, TagsAndTheirLength) {
    EXPECT_EQ(PublishPost::tagsFrom(" a, ,b ,"), (std::vector<std::string>{"a", "b"}));
    // Unlike hashtags, tags that differ only in case are both kept.
    EXPECT_EQ(PublishPost::tagsFrom("A,a"), (std::vector<std::string>{"A", "a"}));
    // 9 and 6 characters, one comma between them, and two for the quotes YouTube counts round a
    // tag with a space: 18.
    EXPECT_EQ(PublishPost::tagsLength({"dirt bike", "enduro"}), 18u);
    EXPECT_EQ(PublishPost::tagsLength({}), 0u);
    EXPECT_EQ(PublishPost::tagsLength({"x"}), 1u);
    EXPECT_EQ(PublishPost::tagsLength({"\U0001F1E9\U0001F1EA"}), 1u); // one flag, one character
}

TEST(PublishPost, SettingValuePrecedence) {
    PublishPost post("A", PublishPlatform::youtube, PublishPost::Source::timeline());
    // The rows below are picked by position, so adding or moving a YouTube setting means changing
    // these indices.
    const auto& rows = info(PublishPlatform::youtube).settings;
    const std::map<std::string, std::string> fields = {{"place", "Moab, Utah"}, {"date", ""}};
    EXPECT_EQ(post.setting(rows[7], fields), "Moab, Utah");
    EXPECT_EQ(post.setting(rows[6], fields), ""); // empty field, free text
    EXPECT_EQ(post.setting(rows[0], fields), "Public");
    // An entry stored in the post wins even when it is empty, so a rider can blank out a value
    // that the ride's fields would fill in.
    post.settings["location"] = "";
    EXPECT_EQ(post.setting(rows[7], fields), "");
}

TEST(PublishPost, LinksCompareWithTheirIds) {
    PublishPost a("A", PublishPlatform::youtube, PublishPost::Source::timeline());
    a.links = {PublishLink("L", "u")};
    // Copying a post copies its link ids, so the two are equal until one id is replaced.
    PublishPost b = a;
    EXPECT_EQ(a, b);
    b.links[0].id = UUID::random();
    EXPECT_NE(a, b);
    EXPECT_NE(PublishPost::Source::clip("P", 0, 1), PublishPost::Source::clip("P", 0, 2));
    // Times compare as numbers, so negative zero equals zero although the bits differ.
    EXPECT_EQ(PublishPost::Source::clip("P", -0.0, 1), PublishPost::Source::clip("P", 0, 1));
}

TEST(PublishPost, StoredTextIsCutToWhatTheEditorShowsAtOnceAndKeptWholeWithin) {
    using Stored = std::function<JSON(const std::string&)>;
    using Kept = std::function<std::string(const PublishPost&)>;
    // One text field of a post: stored builds JSON holding only that field, kept takes the text
    // out of the post read back, and longest is its limit in characters.
    struct Case {
        const char* field;
        Stored stored;
        Kept kept;
        std::size_t longest;
    };
    const auto key = [](const char* name) {
        // The name is captured by value because the returned function outlives this call.
        return [name](const std::string& w) { return JSON{{name, w}}; };
    };
    const Case cases[] = {
        {"name", key("name"), [](const PublishPost& p) { return p.name; }, longestLine},
        {"sport", key("sport"), [](const PublishPost& p) { return p.sport; }, longestLine},
        {"titleTemplate", key("titleTemplate"), [](const PublishPost& p) { return p.titleTemplate; },
         longestLine},
        {"textTemplate", key("textTemplate"), [](const PublishPost& p) { return p.textTemplate; },
         longestText},
        {"text", key("text"), [](const PublishPost& p) { return p.text.value_or(""); }, longestText},
        {"notes", key("notes"), [](const PublishPost& p) { return p.notes; }, longestText},
        {"postURL", key("postURL"), [](const PublishPost& p) { return p.postURL.value_or(""); }, longestLine},
        {"hashtags",
         [](const std::string& w) {
             // The inner braces make a one-element array; a braced name and value pair, as in the
             // cases further down, makes an object instead.
             return JSON{{"hashtags", {w}}};
         },
         [](const PublishPost& p) { return p.hashtags.at(0); }, longestLine},
        {"tags",
         [](const std::string& w) {
             return JSON{{"tags", {w}}};
         },
         [](const PublishPost& p) { return p.tags.at(0); }, longestLine},
        {"chapterTitles",
         [](const std::string& w) {
             return JSON{{"chapterTitles", {{"1", w}}}};
         },
         [](const PublishPost& p) { return p.chapterTitles.at("1"); }, longestLine},
        {"settings",
         [](const std::string& w) {
             return JSON{{"settings", {{"privacy", w}}}};
         },
         [](const PublishPost& p) { return p.settings.at("privacy"); }, longestLine},
        {"links.label",
         [](const std::string& w) {
             return JSON{{"links", {{{"label", w}}}}};
         },
         [](const PublishPost& p) { return p.links.at(0).label; }, longestLine},
        {"links.url",
         [](const std::string& w) {
             return JSON{{"links", {{{"url", w}}}}};
         },
         [](const PublishPost& p) { return p.links.at(0).url; }, longestLine},
        {"startPlace",
         [](const std::string& w) {
             return JSON{{"startPlace", {{"town", w}}}};
         },
         [](const PublishPost& p) { return p.startPlace->town.value_or(""); }, longestLine},
    };
    // Fields count characters: one beyond the basic plane counts once, as a plain letter does.
    const auto repeated = [](std::string_view character, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += character;
        return text;
    };
    for (const Case& c : cases)
        for (const std::string_view character : {"w", "\xF0\x9F\x8F\x8D"})
            for (const std::size_t length : {c.longest, c.longest + 1, 3 * c.longest}) {
                // Each length is tried at the limit, one past it and at three times it. With the
                // four-byte character, a limit counted in bytes would cut far too early or split a
                // character.
                JSON json = c.stored(repeated(character, length));
                json["platform"] = "strava";
                // Starts false for every reading, so a flag raised by an earlier case cannot hide
                // a missing one.
                bool cut = false;
                EXPECT_EQ(c.kept(readStoredPost(json.dump(), &cut)),
                          repeated(character, std::min(length, c.longest)))
                    << c.field << " of " << length << " " << character;
                EXPECT_EQ(cut, length > c.longest) << c.field << " of " << length << " " << character;
            }
}

} // namespace
} // namespace vexa
