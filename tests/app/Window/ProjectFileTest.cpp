/*
 * Writes real files to a temporary folder and checks how project files are read, opened and named.
 * Reading either gives a document or throws an error whose message is worded for the user. Opening
 * goes further: it cuts a list that is too long, notes what was cut or left out, keeps the whole
 * file beside the project, and tells whether the file holds just the document. The last test
 * checks that a new project gets a path no existing project file has.
 */
#include "app/Window/ProjectFile.h"

#include "Core/CountCap.h"
#include "bench/support/HeapCount.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>

using vexa::app::freeProjectFile;
using vexa::app::openProjectFile;
using vexa::app::readProjectFile;

namespace {

// Turns a read into a string to compare: the message of what was thrown, or an empty string when
// the file was read without an error.
std::string failureOf(const std::filesystem::path& file) {
    try {
        readProjectFile(file);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

} // namespace

TEST(ProjectFile, OnlyRegularFilesThatDecodeOpen) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    // Each unnamed stream closes at the end of its statement, so the text is on disk before
    // anything reads it.
    std::ofstream(root / "notes.txt") << "Ride notes, not JSON";
    std::ofstream(root / "Trip.json") << vexa::ProjectDocument().encoded();
    // Opening a pipe for reading normally blocks until a writer comes, and none ever does here:
    // the kind of file has to be checked before a blocking open.
    ASSERT_EQ(mkfifo((root / "pipe.json").c_str(), 0600), 0);

    EXPECT_NO_THROW(readProjectFile(root / "Trip.json"));
    EXPECT_FALSE(failureOf(root / "notes.txt").empty());
    EXPECT_FALSE(failureOf(root / "missing.json").empty());
    EXPECT_EQ(failureOf(root), "it is not a regular file.");
    // A device that gives zeros without end, so reading it to its end would never finish.
    EXPECT_EQ(failureOf("/dev/zero"), "it is not a regular file.");
    EXPECT_EQ(failureOf(root / "pipe.json"), "it is not a regular file."); // never waits for a writer
}

TEST(ProjectFile, FailuresSayWhatIsWrongInPlainWords) {
    QTemporaryDir folder;
    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "Trip.json";
    struct Case {
        const char* text;
        std::string failure;
    };
    // An empty failure means the file opens, so a version alone is enough to count as a project.
    // The damaged case shows how places are counted, from 1: on the second line two spaces, the
    // seven characters of "rides" with its quotes, a colon and a space fill columns 1 to 11, which
    // puts the x at column 12.
    const Case cases[] = {
        {R"({"hello": 1})", "it holds none of a project's settings."},
        {"[1, 2]", "it holds none of a project's settings."},
        {"{\n  \"rides\": x}", "the text is damaged at line 2, column 12."},
        {"{\"rides\": [", "the text ends too soon (line 1)."},
        {R"({"rides": 3})", "the value of “rides” is wrong: expected an array."},
        {R"({"version": 1})", ""},
    };
    for (const Case& c : cases) {
        // Opening the stream empties the file first, so each case replaces the one before.
        std::ofstream(file) << c.text;
        EXPECT_EQ(failureOf(file), c.failure) << c.text;
    }
}

TEST(ProjectFile, AHostileListOfMillionsIsReadPastNotBuilt) {
    QTemporaryDir folder;
    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "Trip.json";
    std::ofstream zeros(file);
    // The first zero is written here and the loop starts at 1, so the list holds exactly 2,000,000
    // entries, with no comma before the first.
    zeros << "{\"timeline\": [0";
    for (int i = 1; i < 2'000'000; ++i)
        zeros << ",0";
    zeros << "]}";
    // The stream stays in scope, so without this the end of the text could still be in its buffer
    // when the file is read.
    zeros.close();
    // Restarted after the file is written, so that only the read counts. The bound is half of what
    // the bare values would need: were a value 16 bytes, the list would take 32,000,000 bytes and
    // the limit would be 16,000,000.
    const std::size_t before = vexa::bench::restartHeapPeak();
    EXPECT_EQ(failureOf(file),
              "the value of “timeline” is wrong: more than 2000 entries, more than any project holds.");
    // The whole list built would take a value of JSON for each of its two million entries.
    EXPECT_LT(vexa::bench::heapPeakBytes() - before, 2'000'000 * sizeof(vexa::JSON) / 2)
        << "one past the most built, not the list";
}

TEST(ProjectFile, AListPastItsMostOpensToItsMostWithTheWholeFileKeptBeside) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Trip.json"));
    vexa::ProjectDocument document;
    document.version = 3;
    vexa::ProjectDocument::RideEntry ride;
    ride.paths = {"/media/GX010001.MP4"};
    // Exactly the limit, which must open uncut and leave no whole copy beside the project.
    document.rides.assign(vexa::mostRides, ride);
    std::ofstream(file.toStdString()) << document.encoded();
    const vexa::app::OpenedProjectFile atMost = openProjectFile(file);
    EXPECT_EQ(atMost.document, document);
    EXPECT_TRUE(atMost.cuts.empty());
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".whole")));

    // One entry past the limit is added to the JSON, so the expected result is still the first
    // document: the extra ride, the last one, is what gets cut.
    vexa::JSON stored = document.toJSON();
    stored["rides"].push_back(vexa::JSON{{"paths", {"/media/GX020001.MP4"}}});
    const std::string theirs = stored.dump();
    std::ofstream(file.toStdString()) << theirs;
    const vexa::app::OpenedProjectFile opened = openProjectFile(file);
    EXPECT_EQ(opened.document, document);
    // A cut is noted by the list's name and the number of entries it was cut to.
    EXPECT_EQ(opened.cuts, (vexa::ListCuts{{{"rides", vexa::mostRides}}}));
    EXPECT_EQ(opened.keptWhole, file + QStringLiteral(".whole"));
    std::ifstream kept(opened.keptWhole.toStdString());
    // Compared as raw text, so the copy must be the file as it was, not the document encoded
    // again.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), theirs);
}

// Only a file that holds the document and nothing more is known as it
// stands, for a save not to read it again; however it is laid out.
TEST(ProjectFile, AFileIsKnownAsItStandsOnlyWhenItHoldsNothingMoreThanTheDocument) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Trip.json"));
    vexa::ProjectDocument document;
    vexa::ProjectDocument::RideEntry ride;
    ride.paths = {"/media/GX010001.MP4"};
    document.rides.assign(3, ride);
    document.timeline = {vexa::ProjectDocument::ClipEntry::rideClip(1, 0, 4)};
    const vexa::JSON json = document.toJSON();
    vexa::JSON unknownAtTop = json;
    unknownAtTop["riderNote"] = "theirs";
    vexa::JSON unknownInARide = json;
    unknownInARide["rides"][1]["riderNote"] = "theirs";
    // A clip carries its entry as read, which the document writes back: still not the document alone.
    vexa::JSON unknownInAClip = json;
    unknownInAClip["timeline"][0]["riderNote"] = "theirs";
    // The flag tells whether the file is known as it stands. The first two differ in layout alone,
    // and the others each add one key, at the top, in a ride or in a clip.
    const std::pair<std::string, bool> cases[] = {
        {document.encoded(), true},     {vexa::encodeCompact(json), true}, {unknownAtTop.dump(), false},
        {unknownInARide.dump(), false}, {unknownInAClip.dump(), false},
    };
    for (const auto& [text, known] : cases) {
        SCOPED_TRACE(text);
        std::ofstream(file.toStdString(), std::ios::trunc) << text;
        const vexa::app::OpenedProjectFile opened = openProjectFile(file);
        // Equal even when the file has an unknown key, so comparing documents cannot tell whether
        // a save would lose something; exactFile is what tells.
        EXPECT_EQ(opened.document, document);
        ASSERT_EQ(opened.exactFile.has_value(), known);
        if (!known) continue;
        EXPECT_EQ(opened.exactFile->path, file.toStdString());
        EXPECT_EQ(opened.exactFile->stamp, vexa::format::fileStamp(file.toStdString()));
        EXPECT_EQ(*opened.exactFile->record, document);
    }
}

TEST(ProjectFile, EachListCutIsNotedWithTheClipsAndComparisonOfTheOthers) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Trip.json"));
    vexa::JSON stored = {{"version", 3}, {"rides", vexa::JSON::array()}, {"photos", vexa::JSON::array()}};
    // Counting up to and including the limit makes one entry too many, and the index of that last
    // one equals the limit.
    for (std::size_t i = 0; i <= vexa::mostRides; ++i)
        stored["rides"].push_back({{"paths", {"/media/GX" + std::to_string(i) + ".MP4"}}});
    for (std::size_t i = 0; i <= vexa::mostPhotos; ++i)
        stored["photos"].push_back({{"path", "/media/IMG" + std::to_string(i) + ".JPG"}});
    // The first index that no longer exists after the cut, as a list cut to n entries keeps 0 to n
    // - 1.
    const auto past = [](std::size_t most) { return vexa::JSON(int64_t(most)); };
    // Only the first clip refers to a ride that is kept. The other two point at the ride and the
    // photo cut, hence the two clips left out below.
    stored["timeline"] = {{{"ride", 0}, {"start", 0}, {"end", 1}},
                          {{"ride", past(vexa::mostRides)}, {"start", 0}, {"end", 1}},
                          {{"photo", past(vexa::mostPhotos)}, {"start", 0}, {"end", 1}}};
    // One side still exists, but losing the other is enough to leave the whole comparison out.
    stored["compare"] = {{"a", 0}, {"b", past(vexa::mostRides)}};
    std::ofstream(file.toStdString()) << stored.dump();
    const vexa::app::OpenedProjectFile opened = openProjectFile(file);
    EXPECT_EQ(opened.cuts, (vexa::ListCuts{{{"rides", vexa::mostRides}, {"photos", vexa::mostPhotos}}}));
    EXPECT_EQ(opened.clipsLeftOut, 2u);
    EXPECT_TRUE(opened.comparisonLeftOut);
}

TEST(ProjectFile, NewProjectsNeverTakeTheFileOfAnExistingOne) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    EXPECT_EQ(freeProjectFile(root, "Alps"), root / "Alps" / "Alps.json");
    std::filesystem::create_directories(root / "Alps");
    EXPECT_EQ(freeProjectFile(root, "Alps"), root / "Alps" / "Alps.json"); // a folder alone is no project
    std::ofstream(root / "Alps" / "Alps.json") << "{}";
    // The number goes into both the folder's name and the file's, and counting starts at 2.
    EXPECT_EQ(freeProjectFile(root, "Alps"), root / "Alps 2" / "Alps 2.json");
    std::filesystem::create_directories(root / "Alps 2");
    std::ofstream(root / "Alps 2" / "Alps 2.json") << "{}";
    EXPECT_EQ(freeProjectFile(root, "Alps"), root / "Alps 3" / "Alps 3.json");
}
