/*
 * Tests how the loader goes by a file's extension, names the activity after the file and words its
 * failures. The helpers write small files into temporary folders and turn a thrown VexaError into
 * its text. Files that cannot be read surface as filesystem errors instead, so those are caught
 * separately.
 */
#include "Activity/ActivityFile.h"

#include "Core/VexaError.h"
#include "support/FITEncoder.h"
#include "support/Fixtures.h"

#include <fstream>
#include <gtest/gtest.h>

namespace vexa {
namespace {

void write(const std::filesystem::path& file, const std::string& content) {
    // The temporary stream closes at the end of the statement, so a load that follows sees the
    // whole content.
    std::ofstream(file, std::ios::binary) << content;
}

// An empty result means the load succeeded; exceptions other than VexaError pass through to the
// test.
std::string errorOf(const std::filesystem::path& file) {
    try {
        ActivityFile::load(file);
    } catch (const VexaError& error) {
        return error.errorDescription();
    }
    return "";
}

// Two points one second apart are enough to load; a single one is refused further down.
const std::string twoPoints =
    "<gpx><trk><trkseg><trkpt lat=\"45\" lon=\"7\"><time>2024-05-01T10:00:00Z</time></trkpt>"
    "<trkpt lat=\"45.0001\" lon=\"7\"><time>2024-05-01T10:00:01Z</time></trkpt></trkseg></trk></gpx>";

TEST(ActivityFileTest, RecognisesExtensionsInAnyCase) {
    for (const char* name : {"ride.FIT", "ride.Fit", "ride.GPX", "ride.tcx", "/a/b/Morning Ride.fit"})
        EXPECT_TRUE(ActivityFile::isActivityFile(name)) << name;
    // Only the last extension counts, so "ride.fit.gz" is a gz file, and a bare "fit" has none.
    for (const char* name : {"ride.fit.gz", "ride", "ride.csv", "fit"})
        EXPECT_FALSE(ActivityFile::isActivityFile(name)) << name;
    EXPECT_EQ(ActivityFile::extensions(), (std::set<std::string>{"fit", "gpx", "tcx"}));
}

TEST(ActivityFileTest, LoadsRealFilesByExtension) {
    test::TemporaryFolder folder;
    std::filesystem::copy_file(test::fixture("fit/Activity.fit"), folder / "Morning Ride.FIT");
    std::filesystem::copy_file(test::fixture("tcx/test.tcx"), folder / "Evening Loop.TCX");
    auto fit = ActivityFile::load(folder / "Morning Ride.FIT");
    // The name is the file's own without its extension, its case and spaces kept.
    EXPECT_EQ(fit.name, "Morning Ride");
    EXPECT_GE(fit.count(), 2u);
    auto tcx = ActivityFile::load(folder / "Evening Loop.TCX");
    EXPECT_EQ(tcx.name, "Evening Loop");
    EXPECT_EQ(tcx.sport, "Running");
    write(folder / "named.gpx", twoPoints);
    EXPECT_EQ(ActivityFile::load(folder / "named.gpx").count(), 2u);
}

TEST(ActivityFileTest, FailuresNameTheFile) {
    test::TemporaryFolder folder;
    // Reading comes first: a missing file of any extension reports the read error.
    for (const auto& [file, code] : std::vector<std::pair<std::filesystem::path, std::errc>>{
             {folder / "missing.csv", std::errc::no_such_file_or_directory},
             {folder / "missing.fit", std::errc::no_such_file_or_directory},
             {folder.path(), std::errc::is_a_directory}}) {
        try {
            ActivityFile::load(file);
            // Reached only when the load throws nothing, which would otherwise pass unnoticed.
            ADD_FAILURE() << file;
        } catch (const std::filesystem::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::make_error_code(code)) << file;
            EXPECT_EQ(error.path1(), file);
        }
    }

    for (const char* name : {"ride.csv", "ride", "ride.fit.gz"}) {
        // The content is a valid GPX track, so only the name can cause the refusal.
        write(folder / name, twoPoints);
        EXPECT_EQ(errorOf(folder / name), std::string(name) + ": not a FIT, GPX or TCX file");
    }

    write(folder / "one.gpx", "<gpx><trk><trkseg><trkpt lat=\"45\" "
                              "lon=\"7\"><time>2024-05-01T10:00:00Z</time></trkpt></trkseg></trk></gpx>");
    // One sample gets the same message as none.
    EXPECT_EQ(errorOf(folder / "one.gpx"), "one.gpx: no recorded samples");

    test::FITEncoder sameSecond;
    sameSecond.define(0, 20, {{253, 4, 0x86}, {3, 1, 0x02}});
    // Five rows share 1000 in their first field and differ only in the second, 100 to 104. They do
    // not count as separate samples, so the file is refused like the one-point track.
    for (int i = 0; i < 5; ++i)
        sameSecond.data(0, {std::uint64_t(1000), std::uint64_t(100 + i)});
    auto bytes = sameSecond.finish();
    std::ofstream(folder / "same.fit", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(errorOf(folder / "same.fit"), "same.fit: no recorded samples");

    write(folder / "empty.fit", "");
    // An empty file passes as a FIT file without samples, while one holding other text is refused
    // as not FIT at all.
    EXPECT_EQ(errorOf(folder / "empty.fit"), "empty.fit: no recorded samples");
    write(folder / "text.fit", "this is not a fit file at all");
    EXPECT_EQ(errorOf(folder / "text.fit"), "file: not a FIT file");
    write(folder / "broken.gpx", "<gpx><trk>");
    // Only the start is compared, as the rest is the XML parser's own wording.
    EXPECT_TRUE(errorOf(folder / "broken.gpx").starts_with("file: XML parse error: "));
}

} // namespace
} // namespace vexa
