#include "platform/format/AtomicFile.h"

#include "platform/format/Leftovers.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

namespace vexa::format {
namespace {

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file's modification time moved `minutes` into the past.
void age(const std::filesystem::path& file, int minutes) {
    const auto then = std::chrono::system_clock::now() - std::chrono::minutes(minutes);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(then.time_since_epoch()).count();
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::lutimes(file.c_str(), times), 0) << file;
}

struct FullDiskCleared {
    ~FullDiskCleared() { simulateFullDisk(std::nullopt); }
};

TEST(AtomicFile, AFullDiskAtAnyPointKeepsTheOldFileAndNamesTheFile) {
    const std::string bytes(40000, 'n');
    const FullDisk faults[] = {
        {FullDisk::At::data, 0},     {FullDisk::At::data, 1},  {FullDisk::At::data, 16384},
        {FullDisk::At::data, 39999}, {FullDisk::At::flush, 0}, {FullDisk::At::sync, 0},
    };
    const FullDiskCleared cleared;
    for (const FullDisk& fault : faults) {
        test::TemporaryFolder folder;
        const auto file = folder / "Trip.json";
        test::writeFile(file, std::string("old"));
        simulateFullDisk(fault);
        try {
            writeFileAtomically(file, bytes);
            ADD_FAILURE() << "a full disk saved at " << int(fault.at) << " byte " << fault.byte;
        } catch (const SaveError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "cannot save " + file.string() + ": No space left on device");
            EXPECT_EQ(error.reason, "No space left on device");
        }
        simulateFullDisk(std::nullopt);
        EXPECT_EQ(test::readFile<std::string>(file), "old") << int(fault.at) << " " << fault.byte;
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Trip.json"}) << "no temporary left";
    }
}

TEST(AtomicFile, ANewFileIsWholeAndAReplacedOneKeepsItsPermissions) {
    test::TemporaryFolder folder;
    const auto file = folder / "settings.json";
    writeFileAtomically(file, "first");
    EXPECT_EQ(test::readFile<std::string>(file), "first");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    writeFileAtomically(file, "second");
    EXPECT_EQ(test::readFile<std::string>(file), "second");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

CopyNames wholeNames(const std::filesystem::path& file) {
    return [file](int n) { return file.string() + ".whole" + (n > 1 ? std::to_string(n) : ""); };
}

TEST(AtomicFile, ACopyIsMadeOnlyWhenNoneBesideHoldsTheSameBytes) {
    test::TemporaryFolder folder;
    const auto file = folder / "post.json";
    test::writeFile(file, std::string("theirs"));
    test::writeFile(folder / "post.json.whole", std::string("older"));
    std::filesystem::create_symlink(file, folder / "post.json.whole2"); // the same bytes, not a copy
    const KeptCopy made = keepCopy(file, wholeNames(file));
    EXPECT_TRUE(made.made);
    EXPECT_EQ(made.path, folder / "post.json.whole3");
    EXPECT_EQ(test::readFile<std::string>(made.path), "theirs");
    const KeptCopy again = keepCopy(file, wholeNames(file));
    EXPECT_FALSE(again.made);
    EXPECT_EQ(again.path, made.path);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"post.json", "post.json.whole",
                                                                "post.json.whole2", "post.json.whole3"}));
}

TEST(AtomicFile, ACopyThatCannotBeWrittenLeavesNothingBehindAndSaysWhy) {
    const FullDisk faults[] = {{FullDisk::At::data, 0}, {FullDisk::At::data, 3}, {FullDisk::At::sync, 0}};
    const FullDiskCleared cleared;
    for (const FullDisk& fault : faults) {
        test::TemporaryFolder folder;
        const auto file = folder / "post.json";
        test::writeFile(file, std::string("theirs"));
        simulateFullDisk(fault);
        try {
            keepCopy(file, wholeNames(file));
            ADD_FAILURE() << "a full disk kept a copy at " << int(fault.at) << " byte " << fault.byte;
        } catch (const CopyError& error) {
            EXPECT_EQ(error.reason, "there was no room to keep a copy");
        }
        simulateFullDisk(std::nullopt);
        EXPECT_EQ(test::readFile<std::string>(file), "theirs");
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"post.json"}) << int(fault.at);
    }
}

TEST(Leftovers, OnlyNamesWithOurMarkCount) {
    struct Case {
        const char* name;
        bool ours;
    };
    const Case cases[] = {
        {".vexa-Trip.json.a1B2c3", true},
        {".vexa-Trip.partial-12345678901234.mp4", true},
        {".vexa-Ride 2.mp4.part", true},
        {".vexa-receiving-0b6a3f4e-9c1d-4e2f-8a7b-5c6d7e8f9a0b.part", true},
        {".vexa-.vexa-Trip.0b6a3f4e.partial-42.mp4", true},
        {".vexa-clip.partial-42", true},
        {".vexa-Ride.0b6a3f4e.mp4", true},
        {".vexa-7.tile.part3735928559", true},
        {".vexa-Trip.json.ZZZZZZ", true},
        // The rider's own files that begin with the mark, and near misses of each ending.
        {".vexa-notes.txt", false},
        {".vexa-config", false},
        {".vexa-Trip.json", false},
        {".vexa-Ride.mp4", false},
        {".vexa-Trip.json.bak", false},
        {".vexa-Trip.json.a1B2c", false},
        {".vexa-.a1B2c3", false},
        {".vexa-.part", false},
        {".vexa-Ride.partial-.mp4", false},
        {".vexa-Ride.partial-12x.mp4", false},
        {".vexa-Ride.partial-12.mp4.bak", false},
        {".vexa-Ride.0B6A3F4E.mp4", false},
        {".vexa-Ride.0b6a3f4.mp4", false},
        {".vexa-map.tile.part7", false},
        {".vexa-7.tile.part7-b", false},
        // Names other programs give their working files, and near misses of the mark.
        {".Trip.json.a1B2c3", false},
        {".Trip.partial-123.mp4", false},
        {".Trip.0b6a3f4e.mp4", false},
        {"GX010123.MP4.part", false},
        {".receiving-0b6a3f4e-9c1d-4e2f-8a7b-5c6d7e8f9a0b.part", false},
        {".vexa-", false},
        {".vexa", false},
        {"vexa-Trip.json.a1B2c3", false},
        {".Vexa-Trip.json.a1B2c3", false},
        {"Trip.json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLeftoverName(c.name), c.ours) << c.name;
    EXPECT_EQ(workingName("Trip.json"), ".vexa-Trip.json");
    EXPECT_FALSE(isLeftoverName(workingName("Trip.json"))) << "the mark alone makes no working name";
    EXPECT_TRUE(isLeftoverName(workingName("Trip.json.a1B2c3")));
}

TEST(Leftovers, AWriteRemovesOnlyOurOwnOldLeftoversInItsFolder) {
    test::TemporaryFolder folder;
    const std::vector<std::string> old = {".vexa-Trip.json.a1B2c3", ".vexa-Trip.partial-123.mp4",
                                          ".vexa-Ride.mp4.part"};
    const std::vector<std::string> kept = {".vexa-Trip.json.Young1", "Ride.mp4.part", ".Trip.json.a1B2c3",
                                           ".bashrc", "Trip.mp4"};
    for (const auto& name : old) {
        test::writeFile(folder / name, std::string("torn"));
        age(folder / name, 2);
    }
    for (const auto& name : kept) {
        test::writeFile(folder / name, std::string("keep"));
        if (name != ".vexa-Trip.json.Young1") age(folder / name, 2);
    }
    // A link of our naming is left alone: it is no file we wrote.
    std::filesystem::create_symlink(folder / "Trip.mp4", folder / ".vexa-Link.mp4.part");
    age(folder / ".vexa-Link.mp4.part", 2);
    std::filesystem::create_directory(folder / "sub");
    test::writeFile(folder / "sub" / ".vexa-Sub.json.a1B2c3", std::string("torn"));
    age(folder / "sub" / ".vexa-Sub.json.a1B2c3", 2);

    writeFileAtomically(folder / "Trip.json", "new");

    std::vector<std::string> expected = kept;
    expected.push_back(".vexa-Link.mp4.part");
    expected.push_back("Trip.json");
    expected.push_back("sub");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder.path()), expected);
    EXPECT_EQ(namesIn(folder / "sub"), std::vector<std::string>{".vexa-Sub.json.a1B2c3"})
        << "only that folder";
}

} // namespace
} // namespace vexa::format
