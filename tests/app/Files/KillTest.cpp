// A writer killed at any moment: the project, a post, a media copy and an
// export are each either the old or the new version afterwards, never torn,
// and what a killed write leaves under its working name goes at the next
// write in that folder.
#include "Core/TextCap.h"
#include "Document/ProjectDocument.h"
#include "Publish/PublishPost.h"
#include "app/support/EditorProcess.h"
#include "app/support/PostProject.h"
#include "platform/format/Leftovers.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/MovieProbe.h"

#include <QProcessEnvironment>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace vexa;

namespace {

namespace fs = std::filesystem;

constexpr int killsPerWriter = 20;

struct KilledWriter {
    const char* mode;
    std::function<void(const fs::path& folder)> prepare;
    // What the folder must hold after any kill; the files under a working name aside.
    std::function<void(const fs::path& folder, const std::string& where)> check;
};

bool isFinalName(const fs::path& file) {
    return !format::isLeftoverName(file.filename().string());
}

std::string lettersOf(const std::string& text) {
    return text.empty() ? std::string() : std::string(1, text.front());
}

const KilledWriter killedWriters[] = {
    {"project",
     {},
     [](const fs::path& folder, const std::string& where) {
         if (!fs::exists(folder / "Trip.json")) return; // killed before the first rename
         const ProjectDocument document = ProjectDocument::read(folder / "Trip.json");
         ASSERT_TRUE(document.bike) << where;
         // The reader keeps the name's first letters: enough to tell the version.
         const std::string& name = document.bike->name;
         EXPECT_TRUE(name == std::string(longestName, 'A') || name == std::string(longestName, 'B')) << where;
     }},
    {"post",
     {},
     [](const fs::path& folder, const std::string& where) {
         for (const auto& entry : fs::recursive_directory_iterator(folder)) {
             if (entry.path().filename() != "post.json") continue;
             const PublishPost post = PublishPost::decode(vexa::test::readFile<std::string>(entry.path()));
             EXPECT_TRUE(post.notes == std::string(longestText, 'A') ||
                         post.notes == std::string(longestText, 'B'))
                 << where << " " << lettersOf(post.notes) << post.notes.size();
         }
     }},
    {"copy",
     [](const fs::path& folder) {
         fs::create_directories(folder / "card");
         std::string bytes(8 << 20, '\0');
         for (size_t i = 0; i < bytes.size(); ++i)
             bytes[i] = char(i * 2654435761u >> 24);
         vexa::test::writeFile(folder / "card" / "GX010001.MP4", bytes);
     },
     [](const fs::path& folder, const std::string& where) {
         if (!fs::exists(folder / "Media")) return;
         const auto source = vexa::test::readFile<std::string>(folder / "card" / "GX010001.MP4");
         for (const auto& entry : fs::directory_iterator(folder / "Media")) {
             if (!isFinalName(entry.path())) continue;
             EXPECT_TRUE(vexa::test::readFile<std::string>(entry.path()) == source)
                 << where << " " << entry.path();
         }
     }},
    {"export",
     {},
     [](const fs::path& folder, const std::string& where) {
         for (const auto& entry : fs::directory_iterator(folder)) {
             if (entry.path().extension() != ".mp4" || !isFinalName(entry.path())) continue;
             EXPECT_EQ(entry.path().filename(), "Ride.mp4") << where;
             const auto movie = vexa::test::probeMovie(entry.path());
             ASSERT_TRUE(movie.video) << where;
             EXPECT_EQ(movie.video->frameCount, 30) << where;
         }
     }},
};

// Gives every file the age of one left by a run long ago.
void ageEverything(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::minutes(10));
}

// Leftovers of our naming from before `since`.
std::vector<fs::path> oldLeftovers(const fs::path& folder, fs::file_time_type since) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!isFinalName(entry.path()) && fs::last_write_time(entry.path()) < since)
            found.push_back(entry.path());
    return found;
}

// Runs the writer until it has written once, then kills it at a random moment
// of the next two writes' time (none: at once).
void runAndKill(const KilledWriter& writer, const fs::path& folder, std::mt19937* random,
                const std::string& where) {
    vexa::test::RunningProgram writing(
        QStringLiteral(VEXA_FAULT_WRITER_PATH),
        {QString::fromLatin1(writer.mode), QString::fromStdString(folder.string())},
        QProcessEnvironment::systemEnvironment().toStringList(), {});
    ASSERT_TRUE(writing.started()) << where;
    const QByteArray line = writing.readLine(60000).value_or(QByteArray());
    ASSERT_TRUE(line.startsWith("ready ")) << where << line.toStdString() << writing.errors().toStdString();
    const int cycle = std::max(1, line.mid(6).trimmed().toInt());
    if (random)
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, cycle * 2000)(*random)));
    writing.kill();
    EXPECT_FALSE(writing.isRunning()) << where;
}

// Runs the writer for one whole write.
void writeOnce(const KilledWriter& writer, const fs::path& folder) {
    vexa::test::RunningProgram writing(
        QStringLiteral(VEXA_FAULT_WRITER_PATH),
        {QString::fromLatin1(writer.mode), QString::fromStdString(folder.string()), QStringLiteral("once")},
        QProcessEnvironment::systemEnvironment().toStringList(), {});
    ASSERT_TRUE(writing.started()) << writer.mode;
    EXPECT_EQ(writing.waitForExit(60000), 0) << writer.mode << " " << writing.errors().toStdString();
}

TEST(Kill, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewVersion) {
    std::mt19937 random(20261214);
    for (const KilledWriter& writer : killedWriters) {
        vexa::test::TemporaryFolder folder;
        if (writer.prepare) writer.prepare(folder.path());
        // The old version, written whole.
        runAndKill(writer, folder.path(), nullptr, std::string(writer.mode) + " first");
        const auto started = std::chrono::steady_clock::now();
        for (int kill = 0; kill < killsPerWriter; ++kill) {
            const std::string where = std::string(writer.mode) + " kill " + std::to_string(kill);
            runAndKill(writer, folder.path(), &random, where);
            writer.check(folder.path(), where);
        }
        std::printf("%s: %d kills in %lld ms\n", writer.mode, killsPerWriter,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
        // What killed writes left under their working names goes when the next
        // write in that folder starts, once it is a minute old. That write runs
        // to its end: a copy killed after giving its part file the source's old
        // time would leave one more.
        ageEverything(folder.path());
        const auto aged = fs::file_time_type::clock::now() - std::chrono::minutes(5);
        writeOnce(writer, folder.path());
        for (const fs::path& left : oldLeftovers(folder.path(), aged))
            ADD_FAILURE() << writer.mode << " left " << left;
    }
}

} // namespace
