#include "Document/ProjectDocument.h"

#include "Core/Bookmark.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <fstream>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using Document = ProjectDocument;

FramingSet someFramings() {
    FramingSet set;
    set.setFraming(1920, 1080, {0.25, -0.5, 1.5});
    set.setFraming(1080, 1920, {-1, 0, 2});
    return set;
}

ImageAdjustments someAdjustments() {
    ImageAdjustments adjust;
    adjust.set(ImageAdjustments::Key::exposure, 0.3);
    adjust.set(ImageAdjustments::Key::contrast, -20);
    return adjust;
}

// A document with every optional part present.
Document fullDocument() {
    Document document;
    document.version = 3;
    Document::RideEntry ride;
    ride.paths = {"/media/GX010042.MP4", "/media/GX020042.MP4"};
    ride.bookmarks = std::vector<BookmarkData>{Bookmark::make("/media/GX010042.MP4")};
    ride.gpx = "/media/track.gpx";
    ride.clipStart = 2.5;
    ride.clipEnd = 61.25;
    ride.framings = someFramings();
    ride.activity = 0;
    ride.alignment = ActivityAlignment{-12.5, ActivityAlignment::Method::matched, 0.82, 3.0, 0.2};
    ride.clockCorrection = -3600;
    ride.adjust = someAdjustments();
    Document::RideEntry other;
    other.paths = {"/media/other.mp4"};
    document.rides = {ride, other};
    document.photos = {
        {"/media/pic.jpg", BookmarkData{1, 2, 3}, 4.0, true, someFramings(), someAdjustments()}};
    document.activities = {{"/media/ride.fit", BookmarkData{0xff, 0}, 1.5}};
    document.timeline = {Document::ClipEntry::rideClip(0, 2, 7),
                         Document::ClipEntry::photoClip(0, 4, someFramings(), true,
                                                        ClipTransition::make(TransitionKind::flash)),
                         Document::ClipEntry::rideClip(-5, 0, 1)};
    Document::CompareEntry compare;
    compare.a = 0;
    compare.b = 1;
    compare.mode = CompareMode::positionLocked;
    compare.names = {"Ann", "Bob"};
    compare.sync = RideAlignment::Method::manual;
    compare.marks = std::vector<SyncMark>{SyncMark(1, 2), SyncMark(30.5, 33)};
    compare.framings = std::vector<FramingSet>{someFramings(), FramingSet{}};
    compare.layout = "Stacked";
    document.compare = compare;
    document.overlay.units = UnitSystem::metric;
    document.overlay.logo =
        LogoOverlay{"/media/logo.png", BookmarkData{9}, LogoOverlay::Position::bottomRight, 0.2, 0.8};
    document.presetID = "shorts";
    document.crossfade = 0.8;
    document.transition = ClipTransition::make(TransitionKind::dissolve, 0.8);
    document.startFade = 1;
    document.endFade = 2;
    document.metrics = MontageMetrics::sinceRideStart;
    document.music = Document::MusicEntry{"/media/song.mp3", BookmarkData{7, 7},
                                          MusicSettings{12, 0.5, 0.1, 1, 3, BeatSnap::bar}};
    document.look = someAdjustments();
    document.bike =
        EngineProfile{UUID::random(), "Single", EngineProfile::Cycle::twoStroke, 1, 1500, 12000, {}};
    return document;
}

TEST(ProjectDocument, WritingReadingAndWritingAgainGivesIdenticalBytes) {
    const auto first = fullDocument().encoded();
    const auto decoded = Document::decode(first);
    EXPECT_EQ(decoded.encoded(), first);
    EXPECT_EQ(decoded.rides, fullDocument().rides);
    EXPECT_EQ(decoded.timeline, fullDocument().timeline);
    EXPECT_EQ(decoded.overlay, fullDocument().overlay);
    EXPECT_EQ(decoded.timeline[2].ride, -5) << "indices are not checked here";
    // Pretty-printed, keys sorted at every depth.
    EXPECT_NE(first.find("\n  \"activities\""), std::string::npos);
    EXPECT_LT(first.find("\"clipEnd\""), first.find("\"clipStart\""));
    EXPECT_LT(first.find("\"gpx\""), first.find("\"gpxOffset\""));
}

TEST(ProjectDocument, EmptyObjectReadsAsNewDocument) {
    const auto document = Document::decode("{}");
    EXPECT_EQ(document, Document());
    const auto json = JSON::parse(Document().encoded());
    for (const char* key : {"version", "rides", "photos", "activities", "timeline", "overlay", "presetID",
                            "crossfade", "transition", "metrics"})
        EXPECT_TRUE(json.contains(key)) << key;
    for (const char* key : {"compare", "startFade", "endFade", "music", "look", "bike"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json.at("presetID"), "youtube-1080p");
    EXPECT_EQ(json.at("transition"), JSON({{"kind", "cut"}}));
}

TEST(ProjectDocument, MissingKeysOfEntriesTakeTheirDefaults) {
    const auto document = Document::decode(R"({
        "rides": [{"paths": []}],
        "timeline": [{"start": 2, "end": 7}],
        "compare": {},
        "music": {"path": "/song.mp3"},
        "overlay": {"riderColors": [{"r": 1, "g": 0, "b": 0, "a": 1}]}
    })");
    EXPECT_TRUE(document.rides[0].urls().empty());
    EXPECT_EQ(document.rides[0].gpxOffset, 0);
    EXPECT_EQ(document.timeline[0].duration(), 5);
    EXPECT_EQ(document.compare, Document::CompareEntry());
    EXPECT_EQ(document.music->settings, MusicSettings());
    EXPECT_EQ(document.overlay, OverlayConfig()) << "fewer than two rider colours read as the defaults";

    const auto json = JSON::parse(document.encoded());
    EXPECT_EQ(json["rides"][0]["gpxOffset"], 0);
    EXPECT_FALSE(json["timeline"][0].contains("transition"));
    EXPECT_EQ(json["compare"], JSON({{"mode", "race"}, {"names", {"A", "B"}}}));
    EXPECT_EQ(json["music"]["settings"].size(), 6u);
}

TEST(ProjectDocument, OlderCrossfadeBecomesADissolveOnlyWithoutTransition) {
    struct Case {
        const char* text;
        ClipTransition expected;
    };
    const Case cases[] = {
        {R"({"crossfade": 0.1})", {TransitionKind::dissolve, 0.2}},
        {R"({"crossfade": 1.5})", {TransitionKind::dissolve, 1.5}},
        {R"({"crossfade": 5})", {TransitionKind::dissolve, 2.0}},
        {R"({"crossfade": 0})", ClipTransition::cut},
        {R"({"crossfade": -1})", ClipTransition::cut},
        {R"({"crossfade": 1, "transition": {"kind": "cut"}})", ClipTransition::cut},
        {R"({"crossfade": 1, "transition": null})", {TransitionKind::dissolve, 1.0}},
        {R"({"transition": {"kind": "flash"}})", {TransitionKind::flash, 0.4}},
        {R"({"transition": {"duration": 1.5}})", ClipTransition::cut},
        {R"({"transition": {"kind": "whip", "duration": 0.01}})", {TransitionKind::whip, 0.2}},
    };
    for (const auto& c : cases) {
        const auto document = Document::decode(c.text);
        EXPECT_EQ(document.transition, c.expected) << c.text;
    }
    EXPECT_EQ(Document::decode(R"({"crossfade": 5})").crossfade, 5) << "the value read is kept";
}

TEST(ProjectDocument, MalformedDocumentsFailAsAWhole) {
    const char* cases[] = {
        R"({"rides": [{"gpx": "/a.gpx"}]})", // a ride without its paths
        R"({"rides": [{"paths": null}]})",
        R"({"activities": [{"timeShift": 1}]})",
        R"({"photos": [{}]})",
        R"({"music": {"settings": {}}})",
        R"({"timeline": [{"start": 1}]})",
        R"({"timeline": [{"start": 1, "end": null}]})",
        R"({"version": "1"})", // wrong types
        R"({"rides": {}})",
        R"({"rides": [{"paths": [1]}]})",
        R"({"timeline": [{"ride": 1.5, "start": 0, "end": 1}]})",
        R"({"timeline": [{"ride": 1e30, "start": 0, "end": 1}]})",
        R"({"timeline": [{"photo": 18446744073709551615, "start": 0, "end": 1}]})",
        R"({"photos": [{"path": "/p.jpg", "slowZoom": 1}]})",
        R"({"metrics": "sometimes"})", // unknown enumeration values
        R"({"compare": {"mode": "duel"}})",
        R"({"compare": {"sync": "magic"}})",
        R"({"transition": {"kind": "sparkle"}})",
        R"({"music": {"path": "/s.mp3", "settings": {"snap": "sometimes"}}})",
        R"({"overlay": {"units": "furlongs"}})",
        R"({"photos": [{"path": "/p.jpg", "bookmark": "not base64!"}]})",
        R"({"compare": {"marks": [{"a": 1}]}})",
        R"({"bike": {"name": "no id"}})",
        R"([])",
        R"(nonsense)",
        "",
    };
    for (const char* text : cases)
        EXPECT_THROW(Document::decode(text), JSONDecodeError) << text;

    const auto whole = fullDocument().encoded();
    EXPECT_THROW(Document::decode(whole.substr(0, whole.size() / 2)), JSONDecodeError);
    EXPECT_THROW(Document::decode(std::string(100000, '[') + std::string(100000, ']')), JSONDecodeError);
}

TEST(ProjectDocument, LocationsComeFromBookmarksWhenTheyResolve) {
    test::TemporaryFolder folder;
    const auto moved = folder / "moved.mp4";
    std::ofstream(moved) << "x";
    Document::RideEntry ride;
    ride.paths = {"/gone/first.mp4", "/gone/second.mp4"};
    ride.bookmarks = std::vector<BookmarkData>{Bookmark::make(moved)};
    EXPECT_EQ(ride.urls(), (std::vector<std::filesystem::path>{moved, "/gone/second.mp4"}));

    ride.bookmarks = std::vector<BookmarkData>{Bookmark::make(folder / "missing.mp4"), BookmarkData{1, 2}};
    EXPECT_EQ(ride.urls(), (std::vector<std::filesystem::path>{"/gone/first.mp4", "/gone/second.mp4"}));

    const Document::PhotoEntry photo{"/gone/pic.jpg", Bookmark::make(moved), {}, {}, {}, {}};
    EXPECT_EQ(photo.url(), moved);
}

TEST(ProjectDocument, RelocationMovesMappedPathsAndDropsTheirBookmarks) {
    const auto document = fullDocument();
    const auto relocated = document.relocating({{"/media/GX010042.MP4", "/project/media/GX010042.MP4"},
                                                {"/media/pic.jpg", "/project/media/pic.jpg"},
                                                {"/media/song.mp3", "/project/media/song.mp3"},
                                                {"/media/track.gpx", "/project/media/track.gpx"},
                                                {"/media/logo.png", "/project/media/logo.png"}});
    const auto& ride = relocated.rides[0];
    EXPECT_EQ(ride.paths, (std::vector<std::string>{"/project/media/GX010042.MP4", "/media/GX020042.MP4"}));
    EXPECT_FALSE(ride.bookmarks);
    EXPECT_EQ(ride.gpx, "/project/media/track.gpx");
    EXPECT_EQ(relocated.photos[0].path, "/project/media/pic.jpg");
    EXPECT_FALSE(relocated.photos[0].bookmark);
    EXPECT_EQ(relocated.music->path, "/project/media/song.mp3");
    EXPECT_FALSE(relocated.music->bookmark);
    EXPECT_EQ(relocated.activities, document.activities) << "unmapped entries keep their bookmarks";
    EXPECT_EQ(relocated.overlay.logo, document.overlay.logo) << "the logo is not relocated";
    EXPECT_EQ(document.relocating({}).encoded(), document.encoded());
}

TEST(ProjectDocument, SavingReplacesTheFileAtomically) {
    test::TemporaryFolder folder;
    const auto file = folder / "My Ride.json";
    const auto document = fullDocument();
    document.write(file);
    EXPECT_EQ(Document::read(file).encoded(), document.encoded());

    auto broken = document;
    broken.endFade = std::numeric_limits<double>::infinity();
    EXPECT_THROW(broken.write(file), JSONEncodeError);
    EXPECT_THROW(Document().write(folder / "no-such-folder" / "x.json"), std::runtime_error);
    EXPECT_EQ(test::readFile<std::string>(file), document.encoded()) << "a failed save keeps the old file";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary left behind";

    std::ofstream(file, std::ios::trunc) << document.encoded().substr(0, 100);
    EXPECT_THROW(Document::read(file), JSONDecodeError);
}

TEST(ProjectDocument, LongStoredNamesAreCut) {
    const std::string word(longestParsedString, 'n');
    JSON json{{"compare", {{"names", {word, "Bob"}}}}, {"bike", EngineProfile::fourStrokeSingle().toJSON()}};
    json["bike"]["name"] = word;
    const Document document = Document::decode(json.dump());
    ASSERT_TRUE(document.compare && document.bike);
    EXPECT_EQ(document.compare->names, (std::vector<std::string>{std::string(longestName, 'n'), "Bob"}));
    EXPECT_EQ(document.bike->name, std::string(longestName, 'n'));
}

} // namespace
} // namespace vexa
