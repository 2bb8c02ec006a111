// Every stored kind the editor writes whole, read and written back through
// its own reader and writer: a file shown and not changed stays byte for byte
// in any layout, and an edit keeps the keys this editor does not know.
#include "Document/ProjectDocument.h"
#include "Engine/EngineAnalysis.h"
#include "Publish/PublishLibrary.h"
#include "Publish/StoredPost.h"
#include "platform/format/AtomicFile.h"
#include "support/Fixtures.h"
#include "support/OtherLayout.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vexa;

namespace {

using Path = std::filesystem::path;

struct Kind {
    const char* name;
    JSON stored;                                             // as the editor writes it
    const char* nestedAt;                                    // an object its reader reads, inside the file
    std::function<void(const Path&, bool edit)> showAndSave; // read, maybe edit, write back
};

ProjectDocument sampleProject() {
    ProjectDocument document;
    document.rides.push_back({});
    document.rides[0].paths = {"/rides/GX010001.MP4"};
    document.rides[0].clipStart = 0;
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
        {"project", sampleProject().toJSON(), "/rides/0",
         [](const Path& file, bool edit) {
             ProjectDocument document = ProjectDocument::read(file);
             if (edit) document.rides[0].gpxOffset = 4;
             document.write(file);
         }},
        {"post", post, "/source/clip",
         [](const Path& file, bool edit) {
             const std::string present = format::readWholeFile(file, maxStoredPostBytes);
             PublishPost read = readStoredPost(present);
             if (edit) read.notes = "Edited";
             if (const auto text = storedPostText(read, present)) write(file, *text);
         }},
        {"library", library.toJSON(), "/hashtagSets/0",
         [](const Path& file, bool edit) {
             PublishLibraryFile libraryFile(file);
             PublishLibrary read = libraryFile.load();
             if (edit) read.hashtagSets[0].hashtags.push_back("#pass");
             libraryFile.save(read);
         }},
        {"engine reading", sampleReading().toJSON(), "/profile",
         [](const Path& file, bool edit) {
             EngineAnalysis reading = EngineAnalysis::read(file);
             if (edit) reading.duration = 0.3;
             reading.write(file);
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

            kind.showAndSave(file, false);
            EXPECT_EQ(format::readWholeFile(file, 1 << 20), text);
            EXPECT_TRUE(vexa::test::fileStamp(file) == before);

            kind.showAndSave(file, true);
            const JSON saved = JSON::parse(format::readWholeFile(file, 1 << 20));
            EXPECT_NE(saved, JSON::parse(text)) << "the edit was not written";
            if (which != Case::reordered) {
                EXPECT_EQ(saved[at]["riderNote"], riderNote);
            }
        }
    }
}
