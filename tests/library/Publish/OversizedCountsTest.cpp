// Stored files with more entries in a list than any project holds are refused
// by their readers with a message naming the file and the list, instead of
// holding the editor for minutes.
#include "Core/CountCap.h"
#include "Document/ProjectDocument.h"
#include "Engine/BikeFile.h"
#include "Engine/EngineAnalysis.h"
#include "Publish/PublishLibrary.h"
#include "Publish/StoredPost.h"
#include "platform/format/AtomicFile.h"
#include "support/Fixtures.h"

#include <functional>
#include <gtest/gtest.h>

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
    return {{"platform", "youtube"}, {"hashtags", JSON::array()}, {"chapterTitles", JSON::object()}};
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
        {"hashtag sets",
         libraryFile,
         "/hashtagSets",
         {{"name", "Trail"}, {"hashtags", {"#mx"}}},
         mostPostEntries,
         &readLibrary,
         "hashtagSets"},
        {"a set's hashtags", libraryFile, "/hashtagSets/0/hashtags", "#mx", mostFew, &readLibrary,
         "hashtagSets[0].hashtags"},
        {"library links", libraryFile, "/links", link, mostPostEntries, &readLibrary, "links"},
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

} // namespace
