// Every stored kind the editor writes whole, read and written back through
// its own reader and writer: a file shown and not changed stays byte for byte
// in any layout, and an edit keeps the keys this editor does not know.
#include "Core/CountCap.h"
#include "Document/ProjectDocument.h"
#include "Engine/EngineAnalysis.h"
#include "Publish/PublishLibrary.h"
#include "Publish/StoredPost.h"
#include "bench/support/HeapCount.h"
#include "platform/format/AtomicFile.h"
#include "support/Fixtures.h"
#include "support/OtherLayout.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace vexa;

namespace {

using Path = std::filesystem::path;

// What a kind does with its file once read: nothing, a change of a value,
// an edit that renames its entries (a file copied into the project), or one
// that changes an entry found by no name (a post's link, a timeline clip).
enum class Edit { none, value, rename, unnamed };

struct Kind {
    const char* name;
    JSON stored;                                             // as the editor writes it
    const char* nestedAt;                                    // an object its reader reads, inside the file
    std::function<void(const Path&, Edit edit)> showAndSave; // read, maybe edit, write back
    std::size_t most = 0;                                    // the most entries its parser keeps of a list
    std::vector<const char*> renamedEntries = {};            // the entries its renaming edit renames
    const char* unnamedList = nullptr;                       // holds the entry its unnamed edit changes
    // Read from one file, maybe edited, and written to another (a project
    // saved as a new file or into a folder of its own, its readings beside
    // it); none for a kind that is only written where it was read.
    std::function<void(const Path& from, const Path& to, Edit edit)> saveElsewhere = {};
};

ProjectDocument sampleProject() {
    ProjectDocument document;
    document.rides.push_back({});
    document.rides[0].paths = {"/rides/GX010001.MP4"};
    document.rides[0].clipStart = 0;
    document.photos.push_back(
        {"/photos/IMG_0001.JPG", std::nullopt, 4.0, std::nullopt, std::nullopt, std::nullopt});
    document.timeline.push_back(ProjectDocument::ClipEntry::rideClip(0, 0, 12.5));
    document.music = ProjectDocument::MusicEntry{"/music/song.mp3", std::nullopt, {}};
    return document;
}

PublishPost samplePost() {
    return PublishPost("Col du Lac", PublishPlatform::youtube,
                       PublishPost::Source::clip("/rides/GX010001.MP4", 0, 30));
}

EngineAnalysis sampleReading() {
    EngineAnalysis reading;
    reading.analyzedAt = Date(std::chrono::seconds(1714558830));
    reading.profile = EngineProfile::fourStrokeSingle();
    reading.duration = 0.2;
    reading.rate = 10;
    reading.rpm = reading.confidence = reading.source = reading.line = {1, 2};
    reading.sounds = {{80, 10, 5, "engine"}};
    return reading;
}

void write(const Path& file, const std::string& text) {
    format::writeFileAtomically(file, text);
}

std::vector<Kind> kinds() {
    PublishLibrary library;
    library.hashtagSets = {{"Alps", {"#alps"}}};
    JSON post = JSON::parse(samplePost().encoded());
    post["created"] = "2026-03-01T12:00:00+02:00"; // another writer's zone, the same time
    return {
        {"project",
         sampleProject().toJSON(),
         "/rides/0",
         [](const Path& file, Edit edit) {
             ProjectDocument document = ProjectDocument::read(file);
             if (edit == Edit::value) document.rides[0].gpxOffset = 4;
             if (edit == Edit::unnamed) document.timeline[0].end = 10;
             if (edit != Edit::rename) {
                 document.write(file);
                 return;
             }
             // Copied into the project's folder, one under another name.
             const std::map<std::string, std::string> copies = {
                 {"/rides/GX010001.MP4", "/project/media/GX010001 2.MP4"},
                 {"/photos/IMG_0001.JPG", "/project/media/IMG_0001.JPG"}};
             EarlierNames originals;
             for (const auto& [original, copy] : copies)
                 originals[copy] = original;
             document.relocating(copies).write(file, originals);
         },
         mostProjectEntries,
         {"/rides/0", "/photos/0"},
         "/timeline",
         [](const Path& from, const Path& to, Edit edit) {
             ProjectDocument document = ProjectDocument::read(from);
             if (edit == Edit::value) document.rides[0].gpxOffset = 4;
             document.write(to, {}, from);
         }},
        {"post",
         post,
         "/source/clip",
         [](const Path& file, Edit edit) {
             const std::string present = format::readWholeFile(file, maxStoredPostBytes);
             PublishPost read = readStoredPost(present);
             if (edit == Edit::value) read.notes = "Edited";
             if (edit == Edit::unnamed) read.links[0].label = "Edited";
             if (const auto text = storedPostText(read, present)) write(file, *text);
         },
         mostPostFileEntries,
         {},
         "/links"},
        {"library",
         library.toJSON(),
         "/hashtagSets/0",
         [](const Path& file, Edit edit) {
             PublishLibraryFile libraryFile(file);
             PublishLibrary read = libraryFile.load();
             if (edit == Edit::value) read.hashtagSets[0].hashtags.push_back("#pass");
             if (edit == Edit::unnamed) read.links[0].label = "Edited";
             libraryFile.save(read);
         },
         mostLibraryEntries,
         {},
         "/links"},
        {"engine reading",
         sampleReading().toJSON(),
         "/profile",
         [](const Path& file, Edit edit) {
             EngineAnalysis reading = EngineAnalysis::read(file);
             if (edit != Edit::none) reading.duration = 0.3;
             reading.write(file);
         },
         mostReadingEntries,
         {},
         nullptr,
         [](const Path& from, const Path& to, Edit edit) {
             EngineAnalysis reading = EngineAnalysis::read(from);
             if (edit != Edit::none) reading.duration = 0.3;
             reading.write(to, from);
         }},
    };
}

const JSON riderNote = JSON{{"text", "Kept by the rider"}, {"count", 3}};

} // namespace

TEST(StoredKindsKeys, AFileShownStaysByteForByteAndAnEditKeepsUnknownKeys) {
    enum class Case { reordered, unknownAtTop, unknownNested };
    for (const Kind& kind : kinds()) {
        for (Case which : {Case::reordered, Case::unknownAtTop, Case::unknownNested}) {
            SCOPED_TRACE(std::string(kind.name) + " case " + std::to_string(int(which)));
            const vexa::test::TemporaryFolder folder;
            const Path file = folder / "stored.json";
            JSON stored = kind.stored;
            const JSON::json_pointer at(which == Case::unknownNested ? kind.nestedAt : "");
            if (which != Case::reordered) stored[at]["riderNote"] = riderNote;
            const std::string text = vexa::test::otherLayout(stored);
            write(file, text);
            const vexa::test::FileStamp before = vexa::test::fileStamp(file);

            kind.showAndSave(file, Edit::none);
            EXPECT_EQ(format::readWholeFile(file, 1 << 20), text);
            EXPECT_TRUE(vexa::test::fileStamp(file) == before);

            kind.showAndSave(file, Edit::value);
            const JSON saved = JSON::parse(format::readWholeFile(file, 1 << 20));
            EXPECT_NE(saved, JSON::parse(text)) << "the edit was not written";
            if (which != Case::reordered) {
                EXPECT_EQ(saved[at]["riderNote"], riderNote);
            }
        }
    }
}

TEST(StoredKindsKeys,
     UnknownListsAndObjectsPastEveryMostAndKeysOfRenamedAndUnnamedEntriesAreWrittenBackWhole) {
    enum class Case { longList, manyMembers, renamedEntries, unnamedEntry };
    for (const Kind& kind : kinds()) {
        for (Case which : {Case::longList, Case::manyMembers, Case::renamedEntries, Case::unnamedEntry}) {
            SCOPED_TRACE(std::string(kind.name) + " case " + std::to_string(int(which)));
            if (which == Case::renamedEntries && kind.renamedEntries.empty()) continue;
            if (which == Case::unnamedEntry && !kind.unnamedList) continue;
            const vexa::test::TemporaryFolder folder;
            const Path file = folder / "stored.json";
            JSON unknown = JSON::array();
            if (which == Case::longList)
                for (std::size_t i = 0; i < kind.most + 2; ++i)
                    unknown.push_back(i);
            if (which == Case::manyMembers) {
                unknown = JSON::object();
                for (std::size_t i = 0; i < kind.most + 2; ++i)
                    unknown["m" + std::to_string(i)] = i;
            }
            JSON stored = kind.stored;
            std::vector<JSON::json_pointer> at;
            if (which == Case::renamedEntries) {
                for (const char* entry : kind.renamedEntries)
                    at.emplace_back(entry);
                unknown = riderNote;
            } else if (which == Case::unnamedEntry) {
                // A link has a label and a url, a timeline clip its times: no name.
                JSON& list = stored[JSON::json_pointer(kind.unnamedList)];
                if (list.empty()) list.push_back({{"label", "Route"}, {"url", "https://example.com/route"}});
                at.emplace_back(std::string(kind.unnamedList) + "/0");
                unknown = riderNote;
            } else {
                // A list at the top, an object in a record the reader reads.
                at.emplace_back(which == Case::longList ? "" : kind.nestedAt);
            }
            for (const JSON::json_pointer& place : at)
                stored[place]["rider"] = unknown;
            write(file, stored.dump());

            kind.showAndSave(file, which == Case::renamedEntries ? Edit::rename
                                   : which == Case::unnamedEntry ? Edit::unnamed
                                                                 : Edit::value);
            const JSON saved = JSON::parse(format::readWholeFile(file, std::size_t(1) << 30));
            EXPECT_NE(saved, stored) << "the edit was not written";
            for (const JSON::json_pointer& place : at)
                EXPECT_TRUE(saved[place].value("rider", JSON()) == unknown) << place.to_string();
        }
    }
}

// A file written somewhere new has nothing of the record's own there to keep:
// what the editor does not know comes from the file the record was read
// from, and a record unchanged keeps that file's bytes. A file already at
// the new place (another project the rider chose to replace) gives nothing.
TEST(StoredKindsKeys, AFileWrittenSomewhereNewKeepsWhatTheEditorDoesNotKnowOfTheFileItWasReadFrom) {
    for (const Kind& kind : kinds()) {
        if (!kind.saveElsewhere) continue;
        for (Edit edit : {Edit::none, Edit::value})
            for (bool replacing : {false, true}) {
                SCOPED_TRACE(std::string(kind.name) + (edit == Edit::none ? " unchanged" : " edited") +
                             (replacing ? " over another file" : ""));
                const vexa::test::TemporaryFolder folder;
                const Path from = folder / "stored.json";
                const Path to = folder / "stored copy.json";
                JSON stored = kind.stored;
                stored["riderNote"] = riderNote;
                stored[JSON::json_pointer(kind.nestedAt)]["riderNote"] = riderNote;
                const std::string text = vexa::test::otherLayout(stored);
                write(from, text);
                if (replacing) {
                    JSON other = kind.stored;
                    other["theirs"] = "another file's";
                    write(to, other.dump());
                }

                kind.saveElsewhere(from, to, edit);
                const std::string saved = format::readWholeFile(to, 1 << 20);
                if (edit == Edit::none) {
                    EXPECT_EQ(saved, text);
                    continue;
                }
                const JSON json = JSON::parse(saved);
                EXPECT_NE(json, stored) << "the edit was not written";
                EXPECT_EQ(json.value("riderNote", JSON()), riderNote);
                EXPECT_EQ(json[JSON::json_pointer(kind.nestedAt)].value("riderNote", JSON()), riderNote);
                EXPECT_FALSE(json.contains("theirs"));
            }
    }
}

// A large project edited and written over its own file: the file is parsed
// whole to keep what the editor does not know, yet what it knows is let go
// before the document is written out, so the write holds the document's
// JSON about once, not the file's and the document's side by side.
TEST(StoredKindsKeys, AProjectWrittenOverItsFileHoldsItsJSONAboutOnce) {
    ProjectDocument document = sampleProject();
    const ProjectDocument::PhotoEntry photo = document.photos[0];
    for (int i = 0; i < 20000; ++i) {
        document.photos.push_back(photo);
        document.photos.back().path = "/photos/IMG_" + std::to_string(i) + ".JPG";
    }
    const vexa::test::TemporaryFolder folder;
    const Path file = folder / "stored.json";
    JSON stored = document.toJSON();
    stored["photos"][7]["riderNote"] = riderNote;
    write(file, encodePretty(stored));

    std::size_t before = bench::restartHeapPeak();
    { const JSON once = document.toJSON(); }
    const std::size_t tree = bench::heapPeakBytes() - before;

    document.photos[7].duration = 6;
    before = bench::restartHeapPeak();
    document.write(file);
    EXPECT_LT(bench::heapPeakBytes() - before, tree * 2);
    const JSON saved = JSON::parse(format::readWholeFile(file, 1 << 30));
    EXPECT_EQ(saved["photos"][7]["riderNote"], riderNote);
    EXPECT_EQ(saved["photos"][7]["duration"], 6);

    // Where nothing unknown is to be kept, the lists are written an entry at
    // a time: the document's JSON is never held whole.
    before = bench::restartHeapPeak();
    document.write(folder / "new.json");
    EXPECT_LT(bench::heapPeakBytes() - before, tree / 4);
    EXPECT_EQ(format::readWholeFile(folder / "new.json", 1 << 30), document.encoded());
}

// A project written over the file it last wrote, still as it was, needs no
// look at the file: nothing there is unknown. A file changed since (replaced,
// or written into) is read again, and keeps what the rider put in it.
TEST(StoredKindsKeys, AFileAsTheEditorLastWroteItIsNotReadAgainAndOneChangedSinceIs) {
    ProjectDocument document = sampleProject();
    const ProjectDocument::PhotoEntry photo = document.photos[0];
    for (int i = 1; i < int(mostPhotos); ++i) {
        document.photos.push_back(photo);
        document.photos.back().path = "/photos/IMG_" + std::to_string(i) + ".JPG";
    }
    const vexa::test::TemporaryFolder folder;
    const Path file = folder / "stored.json";
    std::size_t before = bench::restartHeapPeak();
    { const JSON once = document.toJSON(); }
    const std::size_t tree = bench::heapPeakBytes() - before;

    // What the document's write tells of the file, with the document it holds.
    const auto written = [&](const Path& to, const ExactFile<ProjectDocument>* exact = nullptr) {
        const std::optional<format::FileStamp> stamp = document.write(to, {}, {}, exact);
        return stamp ? std::optional(ExactFile<ProjectDocument>{
                           to, *stamp, std::make_shared<const ProjectDocument>(document)})
                     : std::nullopt;
    };
    std::optional<ExactFile<ProjectDocument>> exact = written(file);
    ASSERT_TRUE(exact);
    document.photos[7].duration = 6;
    before = bench::restartHeapPeak();
    const std::optional<format::FileStamp> stamp = document.write(file, {}, {}, &*exact);
    EXPECT_LT(bench::heapPeakBytes() - before, tree / 4);
    EXPECT_EQ(stamp, format::fileStamp(file));
    EXPECT_EQ(format::readWholeFile(file, 1 << 30), document.encoded());
    exact = written(file);
    ASSERT_TRUE(exact) << "a file that reads as the document, nothing more, is known as it stands";
    EXPECT_EQ(exact->stamp, stamp);
    EXPECT_EQ(document.write(file, {}, {}, &*exact), stamp)
        << "a document as the file holds it is left there";

    // A write given what it last wrote of another file reads its own.
    const Path other = folder / "other.json";
    JSON stored = document.toJSON();
    stored["riderNote"] = riderNote;
    write(other, encodePretty(stored));
    EXPECT_FALSE(document.write(other, {}, {}, &*exact));
    EXPECT_EQ(JSON::parse(format::readWholeFile(other, 1 << 30))["riderNote"], riderNote);

    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written into" : "replaced");
        std::filesystem::remove(file);
        exact = written(file);
        ASSERT_TRUE(exact);
        if (inPlace)
            std::ofstream(file, std::ios::binary | std::ios::trunc) << encodePretty(stored);
        else
            write(file, encodePretty(stored));
        document.photos[7].duration = inPlace ? 7 : 8;
        EXPECT_FALSE(document.write(file, {}, {}, &*exact)) << "the file holds more than the document";
        const JSON saved = JSON::parse(format::readWholeFile(file, 1 << 30));
        EXPECT_EQ(saved["riderNote"], riderNote);
        EXPECT_EQ(saved["photos"][7]["duration"], document.photos[7].duration);
    }
}
