// Stored files with more entries in a list than any project holds are refused
// by their readers with a message naming the file and the list, instead of
// holding the editor for minutes; where the reader can tell the rider, a list
// the rider fills is read to its most instead.
#include "Core/CountCap.h"
#include "Document/ProjectDocument.h"
#include "Engine/BikeFile.h"
#include "Engine/EngineAnalysis.h"
#include "Publish/PublishLibrary.h"
#include "Publish/StoredPost.h"
#include "bench/support/HeapCount.h"
#include "platform/format/AtomicFile.h"
#include "support/Fixtures.h"

#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

using namespace vexa;

namespace {

EngineProfile geared() {
    EngineProfile bike;
    bike.name = "KTM 300";
    bike.idleRPM = 1500;
    bike.maxRPM = 11000;
    bike.gearing = EngineProfile::Gearing{{{14, 40}}, {1, 1}, {14, 50}, 2.0, std::nullopt};
    return bike;
}

JSON projectFile() {
    ProjectDocument document;
    document.bike = geared();
    ProjectDocument::RideEntry ride;
    ride.paths = {"/media/GX010001.MP4"};
    document.rides = {ride};
    return document.toJSON();
}

JSON readingFile() {
    EngineAnalysis reading;
    reading.profile = geared();
    reading.rate = 10;
    reading.tuning.pins = {{UUID::random(), 1, 4000}};
    reading.clip = EngineAnalysis::Clip{{"GX010001.MP4"}, 1000, 60};
    return parseJSON(reading.encoded());
}

JSON libraryFile() {
    PublishLibrary library;
    library.hashtagSets = {{"Trail", {"#enduro"}}};
    return parseJSON(library.encoded());
}

JSON postFile() {
    return {{"platform", "youtube"},
            {"id", "5B1C7E2A-3C4D-4E5F-8A9B-0C1D2E3F4A5B"},
            {"created", "2024-05-01T10:00:00Z"},
            {"hashtags", JSON::array()},
            {"chapterTitles", JSON::object()},
            {"settings", JSON::object()}};
}

// A project with a ride framed for one shape, so each list it may hold has a place.
JSON framedProjectFile() {
    JSON file = projectFile();
    const FramingSet framings{{{"16:9", Framing::centered()}}};
    file["rides"][0]["framings"] = framings.toJSON();
    return file;
}

// The list at `pointer` made `count` entries long, each `entry` (a map's keys numbered).
JSON grown(JSON file, const std::string& pointer, const JSON& entry, size_t count) {
    JSON& list = file[JSON::json_pointer(pointer)];
    if (list.is_object()) {
        list = JSON::object();
        for (size_t i = 0; i < count; ++i)
            list[std::to_string(i)] = entry;
    } else {
        list = JSON(JSON::array_t(count, entry));
    }
    return file;
}

// Reads the file as the editor does and gives what it was told; nothing when it read.
using Reader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

template <typename Read> std::optional<std::string> failure(Read read) {
    try {
        read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::nullopt;
}

const Reader readProject = [](const std::filesystem::path& file) {
    return failure([&] { ProjectDocument::read(file); });
};
const Reader readReading = [](const std::filesystem::path& file) {
    return failure([&] { EngineAnalysis::read(file); });
};
const Reader readLibrary = [](const std::filesystem::path& file) {
    PublishLibraryFile library(file);
    library.load();
    return library.readError();
};
// Posts are read from their bytes; the posts' folder names the file.
const Reader readPost = [](const std::filesystem::path& file) {
    return failure([&] { readStoredPost(format::readWholeFile(file, maxStoredPostBytes)); });
};

struct Oversized {
    const char* name;
    JSON (*file)();
    std::string pointer; // the list, as a JSON pointer
    JSON entry;          // one entry of it that reads
    size_t most;
    const Reader* read;
    std::string key; // how the message names the list
};

TEST(OversizedCounts, AListBeyondItsMostIsRefusedNamingTheFileAndTheList) {
    const JSON ride = {{"paths", {"/media/GX010001.MP4"}}, {"gpxOffset", 0}};
    const JSON gear = {{"driving", 14}, {"driven", 40}};
    const JSON second = {{"engine", 90}, {"speech", 0}, {"wind", 0}, {"top", "Engine"}};
    const JSON pin = {{"id", UUID::random().text()}, {"time", 1}, {"rpm", 4000}};
    const JSON link = {{"id", UUID::random().text()}, {"label", "Route"}, {"url", "https://example.com"}};
    const std::vector<Oversized> cases = {
        {"rides", projectFile, "/rides", ride, mostRides, &readProject, "rides"},
        {"photos", projectFile, "/photos", {{"path", "/media/a.jpg"}}, mostPhotos, &readProject, "photos"},
        {"activities",
         projectFile,
         "/activities",
         {{"path", "/media/a.fit"}},
         mostActivities,
         &readProject,
         "activities"},
        {"clips",
         projectFile,
         "/timeline",
         {{"ride", 0}, {"start", 0}, {"end", 1}},
         mostClips,
         &readProject,
         "timeline"},
        {"chapters", projectFile, "/rides/0/paths", "/media/GX010001.MP4", mostChapters, &readProject,
         "rides[0].paths"},
        {"project bike's gears", projectFile, "/bike/gearing/gears", gear, mostFew, &readProject,
         "bike.gearing.gears"},
        {"frames", readingFile, "/rpm", 4000, mostReadingFrames, &readReading, "rpm"},
        {"seconds", readingFile, "/sounds", second, mostReadingSeconds, &readReading, "sounds"},
        {"gear lines", readingFile, "/lines", GearLine().toJSON(), mostFew, &readReading, "lines"},
        {"pins", readingFile, "/tuning/pins", pin, mostMarks, &readReading, "tuning.pins"},
        {"chapter names", readingFile, "/clip/names", "GX010001.MP4", mostChapters, &readReading,
         "clip.names"},
        {"reading bike's gears", readingFile, "/profile/gearing/gears", gear, mostFew, &readReading,
         "profile.gearing.gears"},
        {"hashtags", postFile, "/hashtags", "#mx", mostPostEntries, &readPost, "hashtags"},
        {"tags", postFile, "/tags", "enduro", mostPostEntries, &readPost, "tags"},
        {"post links", postFile, "/links", link, mostPostEntries, &readPost, "links"},
        {"chapter titles", postFile, "/chapterTitles", "Climb", mostClips, &readPost, "chapterTitles"},
    };
    vexa::test::TemporaryFolder folder;
    const auto file = folder / "stored.json";
    for (const Oversized& row : cases) {
        SCOPED_TRACE(row.name);
        format::writeFileAtomically(file, encodeCompact(grown(row.file(), row.pointer, row.entry, row.most)));
        EXPECT_EQ((*row.read)(file), std::nullopt);
        format::writeFileAtomically(file,
                                    encodeCompact(grown(row.file(), row.pointer, row.entry, row.most + 1)));
        const auto message = (*row.read)(file);
        ASSERT_TRUE(message.has_value());
        EXPECT_NE(message->find(row.key + ": more than " + std::to_string(row.most) + " entries"),
                  std::string::npos)
            << *message;
        if (row.read != &readPost) {
            EXPECT_NE(message->find(file.string()), std::string::npos) << *message;
        }
    }
}

TEST(OversizedCounts, ABikeFileWithMoreGearsThanAnyBikeIsNoBike) {
    JSON bike = geared().toJSON();
    const JSON gear = {{"driving", 14}, {"driven", 40}};
    bike["gearing"]["gears"] = JSON::array_t(mostFew, gear);
    EXPECT_TRUE(BikeFile::decoded(encodeCompact(bike)));
    bike["gearing"]["gears"] = JSON::array_t(mostFew + 1, gear);
    EXPECT_FALSE(BikeFile::decoded(encodeCompact(bike)));
}

// A file read as the editor reads it, where a list the rider fills is cut to
// its most: the file read, encoded again for comparing.
using CuttingReader = std::string (*)(const std::string& bytes, bool* cut);

std::string cuttingProject(const std::string& bytes, bool* cut) {
    ListCuts cuts;
    std::string read = ProjectDocument::decode(bytes, &cuts).encoded();
    *cut = !cuts.empty();
    return read;
}
std::string cuttingPost(const std::string& bytes, bool* cut) {
    return readStoredPost(bytes, cut).encoded();
}
std::string cuttingLibrary(const std::string& bytes, bool* cut) {
    return PublishLibrary::decode(bytes, cut).encoded();
}

struct Cut {
    const char* name;
    JSON (*file)();
    std::string pointer;
    JSON entry;
    size_t most;
    CuttingReader read;
    std::string path; // how the cut names the list
};

// The list at `pointer` one past its most, its last entry (a map's by
// number) one that does not read: only the first `most` are read.
JSON oneTooMany(const Cut& row) {
    JSON file = grown(row.file(), row.pointer, row.entry, row.most + 1);
    JSON& list = file[JSON::json_pointer(row.pointer)];
    (list.is_object() ? list[std::to_string(row.most)] : list.back()) = nullptr;
    return file;
}

// The same file with that last entry left out: what reading it to its most gives.
JSON atItsMost(const Cut& row) {
    JSON file = oneTooMany(row);
    JSON& list = file[JSON::json_pointer(row.pointer)];
    if (list.is_object())
        list.erase(std::to_string(row.most));
    else
        list.erase(std::prev(list.end()));
    return file;
}

TEST(OversizedCounts, AListTheRiderFillsIsReadToItsMostAndTheCutNoted) {
    const JSON ride = {{"paths", {"/media/GX010001.MP4"}}, {"gpxOffset", 0}};
    const JSON gear = {{"driving", 14}, {"driven", 40}};
    const JSON link = {{"id", UUID::random().text()}, {"label", "Route"}, {"url", "https://example.com"}};
    const std::vector<Cut> cases = {
        {"rides", projectFile, "/rides", ride, mostRides, cuttingProject, "rides"},
        {"photos", projectFile, "/photos", {{"path", "/media/a.jpg"}}, mostPhotos, cuttingProject, "photos"},
        {"activities",
         projectFile,
         "/activities",
         {{"path", "/media/a.fit"}},
         mostActivities,
         cuttingProject,
         "activities"},
        {"clips",
         projectFile,
         "/timeline",
         {{"ride", 0}, {"start", 0}, {"end", 1}},
         mostClips,
         cuttingProject,
         "timeline"},
        {"chapters", projectFile, "/rides/0/paths", "/media/GX010001.MP4", mostChapters, cuttingProject,
         "rides[0].paths"},
        {"bookmarks", projectFile, "/rides/0/bookmarks", "AAEC", mostChapters, cuttingProject,
         "rides[0].bookmarks"},
        {"framings", framedProjectFile, "/rides/0/framings/byShape", Framing::centered().toJSON(), mostFew,
         cuttingProject, "rides[0].framings.byShape"},
        {"compare names", projectFile, "/compare/names", "Anna", mostFew, cuttingProject, "compare.names"},
        {"marks", projectFile, "/compare/marks", SyncMark(1, 2).toJSON(), mostMarks, cuttingProject,
         "compare.marks"},
        {"compare framings", projectFile, "/compare/framings", FramingSet().toJSON(), mostFew, cuttingProject,
         "compare.framings"},
        {"widgets", projectFile, "/overlay/widgets", rawValue(WidgetKind::speedometer), mostFew,
         cuttingProject, "overlay.widgets"},
        {"rider colours", projectFile, "/overlay/riderColors", OverlayColor::orange().toJSON(), mostFew,
         cuttingProject, "overlay.riderColors"},
        {"layout", projectFile, "/overlay/layout", WidgetPlace().toJSON(), mostFew, cuttingProject,
         "overlay.layout"},
        {"bike's gears", projectFile, "/bike/gearing/gears", gear, mostFew, cuttingProject,
         "bike.gearing.gears"},
        {"hashtags", postFile, "/hashtags", "#mx", mostPostEntries, cuttingPost, "hashtags"},
        {"tags", postFile, "/tags", "enduro", mostPostEntries, cuttingPost, "tags"},
        {"post links", postFile, "/links", link, mostPostEntries, cuttingPost, "links"},
        {"chapter titles", postFile, "/chapterTitles", "Climb", mostClips, cuttingPost, "chapterTitles"},
        {"post settings", postFile, "/settings", "public", mostClips, cuttingPost, "settings"},
        {"hashtag sets",
         libraryFile,
         "/hashtagSets",
         {{"name", "Trail"}, {"hashtags", {"#mx"}}},
         mostPostEntries,
         cuttingLibrary,
         "hashtagSets"},
        {"a set's hashtags", libraryFile, "/hashtagSets/0/hashtags", "#mx", mostFew, cuttingLibrary,
         "hashtagSets[0].hashtags"},
        {"library links", libraryFile, "/links", link, mostPostEntries, cuttingLibrary, "links"},
    };
    for (const Cut& row : cases) {
        SCOPED_TRACE(row.name);
        bool cut = false;
        const std::string whole = row.read(encodeCompact(atItsMost(row)), &cut);
        EXPECT_FALSE(cut);
        const ListCutting lists;
        const JSON past = oneTooMany(row);
        const std::string read = row.read(encodeCompact(past), &cut);
        EXPECT_TRUE(cut);
        const bool members = past[JSON::json_pointer(row.pointer)].is_object();
        EXPECT_EQ(lists.cuts(), (ListCuts{{{row.path, row.most, members}}}));
        EXPECT_TRUE(read == whole) << "the rest of the file read, the list to its most";
    }
}

TEST(OversizedCounts, EachListCutIsNotedTheFirstFewByName) {
    const ListCutting file;
    {
        const ListCutting record; // hands its cuts out to the one around it
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(keptCount("bikes[" + std::to_string(i) + "].gears", mostFew + 1, mostFew), mostFew);
    }
    for (const char* list : {"rides", "photos", "timeline"})
        keptCount(list, 3 * mostClips, mostClips);
    ListCuts noted;
    for (int i = 0; i < 4; ++i)
        noted.named.push_back({"bikes[" + std::to_string(i) + "].gears", mostFew});
    noted.named.push_back({"rides", mostClips});
    noted.others = 2;
    EXPECT_EQ(file.cuts(), noted);
}

// A project whose `key` holds a million copies of `entry`, written as text.
std::string millionFold(const std::string& key, const std::string& entry) {
    std::string text = "{\"" + key + "\": [" + entry;
    for (int i = 1; i < 1'000'000; ++i)
        text += "," + entry;
    return text + "]}";
}

TEST(OversizedCounts, ChapterTitlesPastTheMostAreKeptByChapterNumber) {
    for (const size_t count : {mostClips + 1, 3 * mostClips}) {
        SCOPED_TRACE(count);
        JSON file = postFile();
        for (size_t number = count; number >= 1; --number)
            file["chapterTitles"][std::to_string(number)] = "Chapter " + std::to_string(number);
        bool cut = false;
        const auto titles = readStoredPost(encodeCompact(file), &cut).chapterTitles;
        EXPECT_TRUE(cut);
        EXPECT_EQ(titles.size(), mostClips);
        EXPECT_EQ(titles.count("999"), 1u);
        EXPECT_EQ(titles.count(std::to_string(mostClips)), 1u);
        EXPECT_EQ(titles.count(std::to_string(mostClips + 1)), 0u);
    }
}

// Each stored kind's reader builds no more of a list of millions than one past
// the most of that kind's lists, nor of an object of millions of keys than one
// past the most members it keeps, whether it then cuts the list or refuses it.
TEST(OversizedCounts, AHostileListOfMillionsIsReadPastNotBuilt) {
    const auto project = [](const std::string& bytes) {
        ListCuts cuts;
        ProjectDocument::decode(bytes, &cuts);
    };
    const auto post = [](const std::string& bytes) {
        bool cut = false;
        readStoredPost(bytes, &cut);
    };
    const auto library = [](const std::string& bytes) {
        bool cut = false;
        PublishLibrary::decode(bytes, &cut);
    };
    const auto reading = [](const std::string& bytes) { EngineAnalysis::decoded(bytes); };
    const auto bike = [](const std::string& bytes) { BikeFile::decoded(bytes); };
    struct Hostile {
        const char* name;
        std::function<void(const std::string&)> read;
        std::string key;
        size_t most;
        size_t entries; // many times the most; a bike file is read only below its megabyte
    };
    const Hostile cases[] = {
        {"project", project, "timeline", mostProjectEntries, 2'000'000},
        {"post", post, "hashtags", mostPostFileEntries, 2'000'000},
        {"library", library, "links", mostLibraryEntries, 2'000'000},
        {"engine reading", reading, "rpm", mostReadingEntries, 8'000'000},
        {"bike", bike, "gears", mostBikeEntries, 400'000},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "{\"" + c.key + "\":[0";
        for (size_t i = 1; i < c.entries; ++i)
            text += ",0";
        text += "]}";
        const size_t before = bench::restartHeapPeak();
        (void)failure([&] { c.read(text); });
        // The whole list built would take a value of JSON for each entry.
        EXPECT_LT(bench::heapPeakBytes() - before, c.entries * sizeof(JSON) / 2)
            << "one past the most of " << c.most << " built, not the list";

        // An object of a quarter as many keys: none takes past the most members of an object.
        const size_t keys = c.entries / 4;
        std::string members = "{\"k0\":0";
        for (size_t i = 1; i < keys; ++i)
            members += ",\"k" + std::to_string(i) + "\":0";
        members += "}";
        const size_t beforeMembers = bench::restartHeapPeak();
        (void)failure([&] { c.read(members); });
        EXPECT_LT(bench::heapPeakBytes() - beforeMembers, keys * sizeof(JSON::object_t::value_type) / 4)
            << "the object's members built";
    }
}

TEST(OversizedCounts, HostileListsAreRefusedWhereListsAreCut) {
    const auto failure = [](const std::string& bytes) -> std::string {
        ListCuts cuts;
        try {
            ProjectDocument::decode(bytes, &cuts);
        } catch (const JSONDecodeError& error) {
            return error.what();
        }
        return {};
    };
    EXPECT_EQ(failure(millionFold("rides", "7")), "rides[0]: expected an object");
    EXPECT_EQ(failure(millionFold("timeline", R"({"start":"soon","end":1})")),
              "timeline[0].start: expected a number");
    EXPECT_EQ(failure(R"({"rides": "a million rides"})"), "rides: expected an array");
    EXPECT_EQ(failure(std::string(100'000, '[')), "document: nesting deeper than 64 levels");
}

} // namespace

// A text that names a file or an entry reads whole up to the most its field
// holds; a longer one was written by no editor and is refused, named.
TEST(OversizedCounts, NamingTextsLongerThanTheirFieldAreRefused) {
    const auto project = [](const std::string& key, const JSON& value) -> std::string {
        JSON stored = JSON::parse(R"({"version": 3, "rides": [{"paths": ["/media/a.mp4"]}]})");
        if (key == "path")
            stored["rides"][0]["paths"][0] = value;
        else
            stored[key] = value;
        try {
            ListCuts cuts;
            const ProjectDocument document = ProjectDocument::decode(stored.dump(), &cuts);
            return key == "path" ? document.rides.at(0).paths.at(0) : document.presetID;
        } catch (const JSONDecodeError& error) {
            return error.what();
        }
    };
    const std::string preset(longestName, 'p'), path = "/" + std::string(longestPath - 1, 'f');
    EXPECT_EQ(project("presetID", preset), preset);
    EXPECT_EQ(project("presetID", preset + "p"), "presetID: more than 120 characters, more than it holds");
    EXPECT_EQ(project("path", path), path);
    EXPECT_EQ(project("path", path + "f"),
              "rides[0].paths[0]: more than 4096 characters, more than it holds");
}
