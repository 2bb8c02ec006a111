// Our writers save into folders the rider chose (Downloads, the Desktop), where
// other programs keep their paused downloads, backups and working copies under
// names much like the ones ours work under, and the rider may keep files whose
// names begin with our mark. Every writer clears its own leftovers from the
// folder and leaves each of those files as it was.
#include "app/Core/ExportRun.h"
#include "app/Files/MediaCopier.h"
#include "app/Files/PhotosCopies.h"
#include "platform/format/AtomicFile.h"
#include "platform/format/Leftovers.h"
#include "platform/image/Compositing.h"
#include "platform/media/Writer.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace vexa;

namespace {

namespace fs = std::filesystem;

const char* const foreignNames[] = {
    "film.mkv.part",                                        // a browser's paused download
    "GX010001.MP4.part",                                    // another copier's unfinished copy
    "notes.txt~",                                           // an editor's backup
    ".bash_history.a1B2c3",                                 // a shell's working copy
    ".Trip.json.XyZ123",                                    // a sync tool's working copy
    ".holiday.3f9c2a1b.mp4",                                // another program's hidden export
    ".clip.partial-12.mov",                                 // another program's partial movie
    ".receiving-0b6a3f4e-9c1d-4e2f-8a7b-5c6d7e8f9a0b.part", // another receiver's file
    "vexa-Trip.json.a1B2c3",                                // the mark without its dot
    ".vexa-",                                               // the mark alone
    // The rider's own files that begin with the mark.
    ".vexa-notes.txt",
    ".vexa-config",
    ".vexa-Trip.json",
    ".vexa-Ride.mp4",
    ".vexa-Trip.json.bak",
    ".vexa-Trip.backup",
    ".vexa-my.config",
    ".vexa-song.mp3.part",
    ".vexa-x.part",
    ".vexa-GX010001.MP4.part",
    ".vexa-Trip.json.a1B2c3",
    // Near misses of our working names.
    ".vexa-Trip.json.working-0b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0",
    ".vexa-Trip.json.working-0B6A3F4E9C1D4E2F8A7B5C6D7E8F9A0B",
    ".vexa-Trip.json.0b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b",
};

const char* const ourLeftovers[] = {
    ".vexa-Trip.json.working-0b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b",
    ".vexa-Ride.mp4.working-1b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b",
    ".vexa-Ride.working-2b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b.mp4",
    ".vexa-.vexa-Ride.working-2b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b.mp4.working-3b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b",
    ".vexa-GX010001.MP4.working-4b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b",
    ".vexa-2.tile.working-5b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b",
};

QString qPath(const fs::path& file) {
    return QString::fromStdString(file.string());
}

void writeMovie(const fs::path& file) {
    const media::VideoEncoding encoding{.width = 64, .height = 64, .preset = "ultrafast"};
    media::Writer writer(file, encoding, std::nullopt);
    for (int i = 0; i < 3; ++i)
        writer.appendVideo(image::solidImage(64, 64, image::Color{0.2, 0.4, 0.8, 1}),
                           media::MediaTime::fromFrames(i, encoding.frameDuration));
    writer.finish();
}

// A source outside the folder, for the writers that copy one.
fs::path source(const fs::path& elsewhere) {
    fs::create_directories(elsewhere);
    const fs::path file = elsewhere / "GX010001.MP4";
    vexa::test::writeFile(file, std::string(70000, 'v'));
    return file;
}

struct FolderWriter {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& elsewhere)> write;
};

const FolderWriter folderWriters[] = {
    {"atomic document", [](const fs::path& folder,
                           const fs::path&) { format::writeFileAtomically(folder / "Trip.json", "{}"); }},
    {"movie", [](const fs::path& folder, const fs::path&) { writeMovie(folder / "Ride.mp4"); }},
    {"export",
     [](const fs::path& folder, const fs::path&) {
         app::ExportRun run;
         run.preset = ExportPreset::defaultPreset();
         run.folder = folder;
         run.stem = QStringLiteral("Ride");
         run.make = [](const ExportPreset&, std::stop_token) { return BuiltComposition(); };
         run.write = [](const BuiltComposition&, const ExportPreset&, const fs::path& file, std::stop_token,
                        const Progress&) { writeMovie(file); };
         EXPECT_EQ(run.perform({}, {}), qPath(folder / "Ride.mp4"));
     }},
    {"media copy",
     [](const fs::path& folder, const fs::path& elsewhere) {
         app::MediaCopier::copy(qPath(source(elsewhere)), qPath(folder), {});
     }},
    {"Photos copy",
     [](const fs::path& folder, const fs::path& elsewhere) {
         app::PhotosCopies::keep(qPath(source(elsewhere)), true, qPath(folder), {});
     }},
};

void makeOld(const fs::path& file) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(10));
}

TEST(ForeignFiles, EveryWriterLeavesOtherProgramsFilesAsTheyWereAndClearsOnlyItsOwn) {
    for (const FolderWriter& writer : folderWriters) {
        vexa::test::TemporaryFolder root;
        const fs::path folder = root / "Downloads";
        fs::create_directories(folder);
        for (const char* name : foreignNames) {
            vexa::test::writeFile(folder / name, std::string("kept: ") + name);
            makeOld(folder / name);
        }
        for (const char* name : ourLeftovers) {
            vexa::test::writeFile(folder / name, std::string("torn"));
            makeOld(folder / name);
        }

        writer.write(folder, root / "elsewhere");

        for (const char* name : foreignNames) {
            if (!fs::exists(folder / name)) {
                ADD_FAILURE() << writer.name << " removed " << name;
                continue;
            }
            EXPECT_EQ(vexa::test::readFile<std::string>(folder / name), std::string("kept: ") + name)
                << writer.name << " changed " << name;
        }
        for (const char* name : ourLeftovers)
            EXPECT_FALSE(fs::exists(folder / name)) << writer.name << " kept " << name;
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_FALSE(format::isLeftoverName(entry.path().filename().string()))
                << writer.name << " left " << entry.path();
    }
}

} // namespace
