/*
 * Checks the saved library of hashtag sets and links: its JSON form, and the file object that
 * loads and saves it without losing what was there before. A load that fails returns an empty
 * library and records the error, and one that shortens texts records that too; a later save relies
 * on this state to keep a copy of the old bytes before replacing them. A file that was never
 * loaded is also kept before the first save. The file tests work in a temporary folder and check
 * the names, bytes or number of the files left in it. The forms of PlaceName and the small choice
 * types are covered here as well.
 */
#include "Publish/PublishLibrary.h"

#include "Publish/PlaceName.h"
#include "support/DiskLimit.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// Writes the bytes as they are, so a test can plant text that encoded() would never produce. The
// stream is a temporary and closes at the end of the statement, so the file is complete before the
// next line reads it.
void put(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(PublishLibrary, ReadsDefaultsAndRefusesSetsWithoutTheirKeys) {
    EXPECT_EQ(PublishLibrary::decode("{}"), PublishLibrary());
    // A null list reads as a missing one, and an unknown key is skipped.
    EXPECT_EQ(PublishLibrary::decode(R"({"hashtagSets":null,"links":null,"x":1})"), PublishLibrary());
    // A link may lack both of its texts, which become empty; a hashtag set may not lack its name
    // or its hashtags, as the first rows below show.
    const PublishLibrary one = PublishLibrary::decode(R"({"links":[{}]})");
    ASSERT_EQ(one.links.size(), 1u);
    EXPECT_EQ(one.links[0].label, "");
    EXPECT_EQ(one.links[0].url, "");
    // The rows are a missing key, a null name, a number for a text, an object for a list, JSON
    // that breaks off, and a top level that is no object. Callers need to catch just the one error
    // type.
    for (const char* json :
         {R"({"hashtagSets":[{"name":"A"}]})", R"({"hashtagSets":[{"name":null,"hashtags":[]}]})",
          R"({"links":[{"label":3}]})", R"({"links":{}})", "[", "\"x\""})
        EXPECT_THROW(PublishLibrary::decode(json), JSONDecodeError) << json;
}

TEST(PublishLibrary, RoundTripGivesLinksFreshIds) {
    PublishLibrary library;
    library.hashtagSets = {{"Dirt", {"#enduro", "#dirtbike"}}};
    const std::string json = library.encoded();
    // Equality after a round trip holds only because there are no links yet. Each link gets a new
    // id when decoded, so further down the library differs from its own copy and the address is
    // compared instead.
    EXPECT_EQ(PublishLibrary::decode(json), library);
    EXPECT_LT(json.find("hashtagSets"), json.find("links"));
    library.links = {PublishLink("Strava", "https://strava.com/a/1")};
    const PublishLibrary back = PublishLibrary::decode(library.encoded());
    EXPECT_NE(back, library);
    EXPECT_EQ(back.links[0].url, "https://strava.com/a/1");
    // Slashes must be written without a backslash.
    EXPECT_THAT(library.encoded(), testing::HasSubstr("\"https://strava.com/a/1\""));
}

TEST(PublishLibraryFile, MissingFileIsTheEmptyLibraryAndSavesAtomically) {
    test::TemporaryFolder folder;
    PublishLibraryFile file(folder / std::string(PublishLibraryFile::fileName));
    EXPECT_EQ(file.load(), PublishLibrary());
    EXPECT_FALSE(file.readError());
    PublishLibrary library;
    library.hashtagSets = {{"A", {"#a"}}};
    file.save(library);
    // A new file object proves that the library comes from the disk and not from the state of the
    // one that saved it.
    EXPECT_EQ(PublishLibraryFile(file.path()).load(), library);
    // One entry in the folder means that no temporary file is left behind by the save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(PublishLibraryFile, AnUnreadableFileIsKeptBeforeItIsReplaced) {
    test::TemporaryFolder folder;
    const auto path = folder / "Publish Library.json";
    // The hashtag set is well formed and only the link's url is wrong, yet the whole file is
    // refused. The set called "Mine" is therefore not in the loaded library and survives only
    // through the copy made at the next save.
    const std::string damaged = R"({"hashtagSets":[{"name":"Mine","hashtags":["#a"]}],"links":[{"url":5}]})";
    put(path, damaged);
    PublishLibraryFile file(path);
    EXPECT_EQ(file.load(), PublishLibrary());
    ASSERT_TRUE(file.readError());
    EXPECT_THAT(*file.readError(), testing::HasSubstr("Publish Library.json"));

    PublishLibrary library;
    library.hashtagSets = {{"New", {"#b"}}};
    // Because the load failed, the save first keeps the old bytes under a name of their own. Once
    // the new library is written the read error is cleared.
    file.save(library);
    ASSERT_TRUE(file.backup());
    EXPECT_EQ(file.backup()->filename(), "Publish Library.json.unreadable");
    EXPECT_EQ(test::readFile<std::string>(*file.backup()), damaged);
    EXPECT_EQ(PublishLibraryFile(path).load(), library);
    EXPECT_FALSE(file.readError());

    // A later save after a good read keeps no more copies; a second bad file gets its own name.
    file.save(library);
    // The first copy still holds the plain ".unreadable" name, so this one is numbered and both
    // remain.
    put(path, "{");
    EXPECT_EQ(file.load(), PublishLibrary());
    file.save(library);
    EXPECT_EQ(file.backup()->filename(), "Publish Library.json.unreadable2");
    EXPECT_EQ(test::readFile<std::string>(*file.backup()), "{");
}

TEST(PublishLibraryFile, AHugeFileIsNoLibrary) {
    test::TemporaryFolder folder;
    const auto path = folder / "Publish Library.json";
    put(path, "{}");
    // One byte over the limit is enough. The padded text would not be valid JSON either, so the
    // message checked below shows that it was the size that stopped the load.
    std::filesystem::resize_file(path, PublishLibraryFile::maxBytes + 1); // sparse, nothing is written
    PublishLibraryFile file(path);
    EXPECT_EQ(file.load(), PublishLibrary());
    ASSERT_TRUE(file.readError());
    EXPECT_THAT(*file.readError(), testing::HasSubstr("too large"));
}

TEST(PlaceName, ShortAndFullForms) {
    // A name of blanks counts as missing, so the area form falls back to the town. Each coarser
    // detail starts further along: town gives "Moab", region gives "Utah".
    const PlaceName blankName{"  ", "Moab", "Utah", "United States"};
    EXPECT_EQ(blankName.shortName(PlaceDetail::area), "Moab");
    EXPECT_EQ(blankName.full(PlaceDetail::area), "Moab, Utah");
    EXPECT_EQ(blankName.shortName(PlaceDetail::town), "Moab");
    EXPECT_EQ(blankName.shortName(PlaceDetail::region), "Utah");
    EXPECT_EQ(blankName.full(PlaceDetail::region), "Utah");
    // The parts are trimmed, and with no town the region takes its place once rather than twice in
    // the full form.
    const PlaceName regionOnly{std::nullopt, std::nullopt, " Utah\n", std::nullopt};
    EXPECT_EQ(regionOnly.shortName(PlaceDetail::town), "Utah");
    EXPECT_EQ(regionOnly.full(PlaceDetail::town), "Utah");
    // The country stands in only at region detail; at the finer ones a place with nothing but a
    // country stays empty.
    const PlaceName countryOnly{std::nullopt, std::nullopt, std::nullopt, "Italy"};
    EXPECT_EQ(countryOnly.shortName(PlaceDetail::region), "Italy");
    EXPECT_EQ(countryOnly.shortName(PlaceDetail::area), "");
    EXPECT_EQ(countryOnly.full(PlaceDetail::town), "");
    for (const PlaceName& place : {blankName, regionOnly, countryOnly}) {
        EXPECT_EQ(place.shortName(PlaceDetail::none), "");
        EXPECT_EQ(place.full(PlaceDetail::none), "");
    }
}

TEST(PlaceName, JSONLeavesMissingPartsOut) {
    const PlaceName place{"Park", std::nullopt, "Utah", std::nullopt};
    // Absent parts are left out instead of being written as null, though a null is accepted on
    // reading and means the same.
    EXPECT_EQ(place.toJSON().dump(), R"({"name":"Park","region":"Utah"})");
    EXPECT_EQ(PlaceName::fromJSON(place.toJSON(), ""), place);
    EXPECT_EQ(PlaceName::fromJSON(JSON::parse(R"({"town":null})"), ""), PlaceName());
}

TEST(PublishChoices, RawValuesTitlesAndUnitSystems) {
    EXPECT_EQ(placeDetail("region"), PlaceDetail::region);
    // The title shown differs from the raw value "region", so one can't be used in place of the
    // other.
    EXPECT_EQ(title(PlaceDetail::region), "State");
    EXPECT_EQ(title(PublishUnits::imperial), "mi, ft");
    EXPECT_EQ(title(FactScope::video), "Just the video");
    EXPECT_FALSE(factScope("Ride"));
    EXPECT_EQ(publishUnits(UnitSystem::metric), PublishUnits::metric);
    EXPECT_EQ(publishUnits(UnitSystem::imperial), PublishUnits::imperial);
}

} // namespace
TEST(PublishLibraryFile, AFileNeverReadIsKeptBeforeTheFirstSave) {
    test::TemporaryFolder folder;
    const auto path = folder / "Publish Library.json";
    const std::string theirs = R"({"hashtagSets":[{"name":"Theirs","hashtags":["#a"]}],"links":[]})";
    put(path, theirs);
    PublishLibraryFile file(path);
    PublishLibrary library;
    library.hashtagSets = {{"Mine", {"#b"}}};
    // This object has not called load(), so it can't know what the file holds and keeps it as
    // ".earlier" before writing over it.
    file.save(library);
    ASSERT_TRUE(file.backup());
    EXPECT_EQ(file.backup()->filename(), "Publish Library.json.earlier");
    EXPECT_EQ(test::readFile<std::string>(*file.backup()), theirs);
    EXPECT_EQ(PublishLibraryFile(path).load(), library);
    // Once written here the file is ours: no second copy.
    file.save(library);
    // The library and its one copy: a second save through the same object finds a file it wrote
    // itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

TEST(PublishLibraryFile, AnUnreadableFileSetAsideReplacesNoName) {
    test::TemporaryFolder folder;
    const auto path = folder / "Publish Library.json";
    put(path, "{");
    // A link to nothing takes the first name, though no file is there.
    std::filesystem::create_symlink(folder / "gone", folder / "Publish Library.json.unreadable");
    PublishLibraryFile file(path);
    file.load();
    ASSERT_TRUE(file.readError());
    // Setting aside moves the file rather than copying it: the bytes turn up under the new name
    // and the library's own path is empty afterwards.
    EXPECT_EQ(file.setAside().filename(), "Publish Library.json.unreadable2");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "Publish Library.json.unreadable"));
    EXPECT_EQ(test::readFile<std::string>(folder / "Publish Library.json.unreadable2"), "{");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PublishLibraryFile, ACopyKeptUnderTheNamesCopiesTookBeforeIsStillTheCopy) {
    test::TemporaryFolder folder;
    const auto path = folder / "Publish Library.json";
    // One character over the limit is enough for the label to be cut on reading.
    const std::string cut = JSON{{"links", {{{"label", std::string(longestLine + 1, 'w')}}}}}.dump();
    put(path, cut);
    // This file has a fitting name but other bytes, so it is no copy of the library. The next one
    // matches byte for byte and is returned with made false, which means that nothing new was
    // written.
    put(folder / "Publish Library (whole).json", "another");
    put(folder / "Publish Library (whole) 2.json", cut);
    PublishLibraryFile file(path);
    file.load();
    ASSERT_TRUE(file.wasCut());
    const format::KeptCopy kept = file.keepWhole();
    EXPECT_FALSE(kept.made);
    EXPECT_EQ(kept.path.filename(), "Publish Library (whole) 2.json");

    // A file never read, kept before its save under the name of then.
    const std::string theirs = R"({"hashtagSets":[],"links":[]})";
    put(path, theirs);
    put(folder / "Publish Library (earlier).json", theirs);
    PublishLibraryFile never(path);
    never.save(PublishLibrary{{{"Mine", {"#b"}}}, {}});
    EXPECT_EQ(never.backup()->filename(), "Publish Library (earlier).json");
    // The four are the library, the two "(whole)" files and the "(earlier)" one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 4) << "no copy made";
}

TEST(PublishLibrary, LongStoredWordsAreCutToALine) {
    // All four kinds of text are three times too long, so each has to come back at exactly
    // longestLine, with the flag telling the caller that something was lost.
    const std::string word(3 * longestLine, 'w');
    const JSON stored{{"hashtagSets", {{{"name", word}, {"hashtags", {word}}}}},
                      {"links", {{{"label", word}, {"url", word}}}}};
    bool cut = false;
    const PublishLibrary library = PublishLibrary::decode(stored.dump(), &cut);
    EXPECT_TRUE(cut);
    const std::string line(longestLine, 'w');
    ASSERT_EQ(library.hashtagSets.size(), 1u);
    EXPECT_EQ(library.hashtagSets[0].name, line);
    EXPECT_EQ(library.hashtagSets[0].hashtags, std::vector<std::string>{line});
    ASSERT_EQ(library.links.size(), 1u);
    EXPECT_EQ(library.links[0].label, line);
    EXPECT_EQ(library.links[0].url, line);
}

TEST(PublishLibraryFile, ALibraryWithTextCutOnReadingIsKeptWholeBesideIt) {
    test::TemporaryFolder folder;
    const auto path = folder / "Publish Library.json";
    std::string full; // a whole line of characters beyond the basic plane
    // Each character takes four bytes, so the text is 4 × longestLine bytes long and still must
    // not be cut: the limit counts characters, not bytes.
    for (std::size_t i = 0; i < longestLine; ++i)
        full += "\xF0\x9F\x8F\x8D";
    const JSON within{{"hashtagSets", {{{"name", full}, {"hashtags", {full}}}}},
                      {"links", {{{"label", full}, {"url", full}}}}};
    put(path, within.dump());
    PublishLibraryFile file(path);
    EXPECT_EQ(file.load().hashtagSets.at(0).name, full);
    EXPECT_FALSE(file.wasCut());

    // One more character passes the limit. The load drops the "x", so only the copy made by
    // keepWhole still has the full label.
    const std::string theirs = JSON{{"links", {{{"label", full + "x"}}}}}.dump();
    put(path, theirs);
    ASSERT_EQ(file.load().links.at(0).label, full);
    EXPECT_TRUE(file.wasCut());
    const std::filesystem::path kept = file.keepWhole().path;
    EXPECT_EQ(kept.filename(), "Publish Library.json.whole");
    EXPECT_EQ(test::readFile<std::string>(kept), theirs);
}

TEST(PublishLibraryFile, AWholeCopyThatCannotBeWrittenLeavesTheLibraryInPlaceUntilThereIsRoom) {
    test::TemporaryFolder folder;
    const auto path = folder / "Publish Library.json";
    // The label makes the load cut the text, and the 100,000 blanks under a key the library
    // doesn't read make the file large enough for the disk limit below to matter.
    const std::string theirs = JSON{{"links", {{{"label", std::string(longestLine + 1, 'w')}}}},
                                    {"notes", std::string(100'000, ' ')}}
                                   .dump();
    put(path, theirs);
    PublishLibraryFile file(path);
    file.load();
    ASSERT_TRUE(file.wasCut());
    {
        // Half the file's size is too little for a full copy. The limit lasts only for this block,
        // so the steps after it have room again.
        const test::DiskLimit full(theirs.size() / 2);
        try {
            file.keepWhole();
            ADD_FAILURE() << "kept on a full disk";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), testing::EndsWith(": there was no room to keep a copy"));
        }
        try {
            // An empty library is small and would fit by itself; the save is refused because the
            // copy that must come first does not. Going on would lose the uncut text.
            file.save(PublishLibrary());
            ADD_FAILURE() << "saved over it without a copy";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), testing::EndsWith(": there was no room to keep a copy"));
            // The file was read, only shortened, so the message must not call it unreadable.
            EXPECT_THAT(error.what(), testing::Not(testing::HasSubstr("unreadable")));
        }
    }
    EXPECT_EQ(test::readFile<std::string>(path), theirs);
    // A copy that fails halfway has to be removed, or a later run could find a truncated file
    // under the copy's name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "nothing partial";

    // With room again, a new object loads the untouched file and makes the copy that failed
    // before.
    PublishLibraryFile next(path);
    next.load();
    const format::KeptCopy kept = next.keepWhole();
    EXPECT_TRUE(kept.made);
    EXPECT_EQ(kept.path.filename(), "Publish Library.json.whole");
    EXPECT_EQ(test::readFile<std::string>(kept.path), theirs);
}

} // namespace vexa
