/*
 * Checks that files are replaced whole or not at all, that copies and moved files never take a
 * name already in use, and that old working files are swept away. Each test works in a temporary
 * folder and compares the full list of names afterwards, so a stray file fails it. Disk trouble is
 * simulated through simulateFullDisk(), which stays in force until it is cleared. The later tests
 * cover the working names: which ones are recognised as ours, how they are made, and which ones a
 * write removes.
 */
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

// Sorted because a directory iterator promises no order. Hidden files are listed too, but the
// contents of subfolders are not.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file's modification time moved `minutes` into the past.
void age(const std::filesystem::path& file, int minutes) {
    // Whole seconds are enough here, as ages are given in minutes.
    const auto then = std::chrono::system_clock::now() - std::chrono::minutes(minutes);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(then.time_since_epoch()).count();
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    // lutimes changes a link itself and not its target, which the link in the sweep test relies
    // on. A failed ASSERT only leaves this function; the calling test goes on.
    ASSERT_EQ(::lutimes(file.c_str(), times), 0) << file;
}

// Clears the simulated fault when a test ends, also by an early return or an exception, so that
// later tests do not inherit a full disk.
struct FullDiskCleared {
    ~FullDiskCleared() { simulateFullDisk(std::nullopt); }
};

TEST(AtomicFile, AFullDiskAtAnyPointKeepsTheOldFileAndNamesTheFile) {
    const std::string bytes(40000, 'n');
    // Faults strike before the first byte, after one, in the middle and at the last of the 40000
    // bytes, then at the flush and at the sync, when all the data has already been handed over.
    const FullDisk faults[] = {
        {FullDisk::At::data, 0},     {FullDisk::At::data, 1},  {FullDisk::At::data, 16384},
        {FullDisk::At::data, 39999}, {FullDisk::At::flush, 0}, {FullDisk::At::sync, 0},
    };
    const FullDiskCleared cleared;
    for (const FullDisk& fault : faults) {
        test::TemporaryFolder folder;
        const auto file = folder / "Trip.json";
        test::writeFile(file, std::string("old"));
        // Set only after the old file is in place, so the fault concerns the replacement alone.
        simulateFullDisk(fault);
        try {
            writeFileAtomically(file, bytes);
            ADD_FAILURE() << "a full disk saved at " << int(fault.at) << " byte " << fault.byte;
        } catch (const SaveError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "cannot save " + file.string() + ": No space left on device");
            EXPECT_EQ(error.reason, "No space left on device");
        }
        // Lifted before the checks, which only look at what the failed save left behind.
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
    // The mask drops the file type bits, leaving the permissions set by chmod above. The second
    // write must carry them over to the file that takes the old one's place.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AtomicFile, ACopyIsMadeOnlyWhenNoneBesideHoldsTheSameBytes) {
    test::TemporaryFolder folder;
    const auto file = folder / "post.json";
    test::writeFile(file, std::string("theirs"));
    test::writeFile(folder / "post.json.whole", std::string("older"));
    std::filesystem::create_symlink(file, folder / "post.json.whole2"); // the same bytes, not a copy
    // The plain name is taken by other bytes and number 2 by a link, so the new copy becomes
    // number 3. The link reads the same bytes but would follow any later change to the original,
    // so it cannot serve as a copy.
    const KeptCopy made = keepCopy(file, "whole");
    EXPECT_TRUE(made.made);
    EXPECT_EQ(made.path, folder / "post.json.whole3");
    EXPECT_EQ(test::readFile<std::string>(made.path), "theirs");
    // Now a real copy with the same bytes exists, so its path is returned and nothing is written.
    const KeptCopy again = keepCopy(file, "whole");
    EXPECT_FALSE(again.made);
    EXPECT_EQ(again.path, made.path);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"post.json", "post.json.whole",
                                                                "post.json.whole2", "post.json.whole3"}));
}

TEST(AtomicFile, ACopyThatKeepsWhatANewOneWouldIsTakenThoughItsBytesDiffer) {
    test::TemporaryFolder folder;
    const auto file = folder / "settings.json";
    test::writeFile(file, std::string("theirs, changed since"));
    test::writeFile(folder / "settings.json.whole", std::string("theirs"));
    test::writeFile(folder / "settings.json.whole2", std::string("another"));
    // Takes over the decision of which existing copy will do. The file has changed since it was
    // copied, so comparing bytes alone would make a third file here.
    const auto keepsTheirs = [](const std::filesystem::path& copy) {
        return test::readFile<std::string>(copy) == "theirs";
    };
    // The first copy satisfies the test, so it is returned as it stands and made is false.
    const KeptCopy kept = keepCopy(file, "whole", keepsTheirs);
    EXPECT_FALSE(kept.made);
    EXPECT_EQ(kept.path, folder / "settings.json.whole");
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"settings.json", "settings.json.whole", "settings.json.whole2"}));
}

TEST(AtomicFile, AFileMovedAsideTakesTheFirstFreeNameAndReplacesNone) {
    test::TemporaryFolder folder;
    const auto file = folder / "settings.json";
    test::writeFile(file, std::string("theirs"));
    test::writeFile(folder / "settings.json.unreadable", std::string("older"));
    // A link to nothing: the name is taken though no file is there.
    std::filesystem::create_symlink(folder / "gone", folder / "settings.json.unreadable2");
    // The plain name holds a file and number 2 a dangling link. A check that follows links would
    // call number 2 free, and a rename onto it would replace the link, so the file must go to
    // number 3.
    const std::filesystem::path moved = moveAside(file, "unreadable");
    EXPECT_EQ(moved, folder / "settings.json.unreadable3");
    EXPECT_EQ(test::readFile<std::string>(moved), "theirs");
    EXPECT_EQ(test::readFile<std::string>(folder / "settings.json.unreadable"), "older");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "settings.json.unreadable2"));
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"settings.json.unreadable", "settings.json.unreadable2",
                                        "settings.json.unreadable3"}));
    try {
        // The first call already moved the file, so there is nothing left under its name, and the
        // system's own reason must reach the caller.
        moveAside(file, "unreadable");
        ADD_FAILURE() << "moved a file that is gone";
    } catch (const CopyError& error) {
        EXPECT_EQ(error.reason, "it could not be moved aside (No such file or directory)");
    }
}

TEST(AtomicFile, ACopyWhoseNameIsTooLongSaysSo) {
    test::TemporaryFolder folder;
    // 250 letters and ".json" make 255 bytes, the longest name common file systems accept. Adding
    // ".whole" brings it to 261, so the file itself can exist but its copy cannot.
    const auto file = folder / (std::string(250, 'n') + ".json");
    test::writeFile(file, std::string("theirs"));
    try {
        keepCopy(file, "whole");
        ADD_FAILURE() << "kept under a name too long";
    } catch (const CopyError& error) {
        EXPECT_EQ(error.reason, "no copy could be kept (File name too long)");
    }
    // The original is still there under its own name, and no shortened copy appeared beside it.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{file.filename().string()});
}

TEST(AtomicFile, ACopyThatCannotBeWrittenLeavesNothingBehindAndSaysWhy) {
    // The content is 6 bytes long, so a fault at byte 3 strikes halfway through the copy.
    const FullDisk faults[] = {{FullDisk::At::data, 0}, {FullDisk::At::data, 3}, {FullDisk::At::sync, 0}};
    const FullDiskCleared cleared;
    for (const FullDisk& fault : faults) {
        test::TemporaryFolder folder;
        const auto file = folder / "post.json";
        test::writeFile(file, std::string("theirs"));
        simulateFullDisk(fault);
        try {
            keepCopy(file, "whole");
            ADD_FAILURE() << "a full disk kept a copy at " << int(fault.at) << " byte " << fault.byte;
        } catch (const CopyError& error) {
            // A full disk gets its own wording here instead of the system's text, and it is the
            // same at each of the three stages.
            EXPECT_EQ(error.reason, "there was no room to keep a copy");
        }
        simulateFullDisk(std::nullopt);
        EXPECT_EQ(test::readFile<std::string>(file), "theirs");
        // Neither a partial copy nor a working file may remain, since a torn copy could later be
        // taken for a whole one.
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"post.json"}) << int(fault.at);
    }
}

// A token as workingName makes them.
const std::string token = "0b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b";

TEST(Leftovers, OnlyNamesWithOurMarkCount) {
    // A name and whether it must be recognised as one of our working files. A wrong yes could
    // delete someone's own file, so most rows expect no.
    struct Case {
        std::string name;
        bool ours;
    };
    // A name counts when it has the mark ".vexa-", any name, even an empty one, then ".working-",
    // exactly 32 lowercase hex digits and at most one extension. With 31 or 33 digits, capitals, a
    // letter g or a second extension it does not count.
    const Case cases[] = {
        {".vexa-Trip.json.working-" + token, true},
        {".vexa-Ride 2.mp4.working-" + token, true},
        {".vexa-Ride – YouTube 4K 16x9.working-" + token + ".mp4", true},
        {".vexa-.vexa-Ride.working-" + token + ".mp4.working-" + token, true},
        {".vexa-2.tile.working-" + token, true},
        {".vexa-.working-" + token, true},
        // The rider's own files that begin with the mark, and the shapes our
        // writers once had, which such names take.
        {".vexa-notes.txt", false},
        {".vexa-config", false},
        {".vexa-Trip.json", false},
        {".vexa-Ride.mp4", false},
        {".vexa-Trip.json.bak", false},
        {".vexa-Trip.backup", false},
        {".vexa-my.config", false},
        {".vexa-song.mp3.part", false},
        {".vexa-x.part", false},
        {".vexa-Trip.json.a1B2c3", false},
        {".vexa-Trip.partial-12345678901234.mp4", false},
        {".vexa-Ride.0b6a3f4e.mp4", false},
        {".vexa-7.tile.part3735928559", false},
        // Near misses of the shape.
        {".vexa-Trip.json.working-" + token.substr(1), false},
        {".vexa-Trip.json.working-" + token + "0", false},
        {".vexa-Trip.json.working-0B6A3F4E9C1D4E2F8A7B5C6D7E8F9A0B", false},
        {".vexa-Trip.json.working-" + token.substr(1) + "g", false},
        {".vexa-Trip.json." + token, false},
        {".vexa-Trip.json-" + token, false},
        {".vexa-Trip.json.working" + token, false},
        {".vexa-Trip.working-" + token + ".", false},
        {".vexa-Trip.working-" + token + ".mp4.bak", false},
        {".vexa-Trip.working-" + token + "mp4", false},
        // Names other programs give their working files, and near misses of the mark.
        {".Trip.json.working-" + token, false},
        {"GX010123.MP4.part", false},
        {".vexa-", false},
        {".vexa", false},
        {"vexa-Trip.json.working-" + token, false},
        {".Vexa-Trip.json.working-" + token, false},
        {"Trip.json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLeftoverName(c.name), c.ours) << c.name;
}

TEST(Leftovers, WorkingNamesAreFreshFitAndKeepAnExtensionLast) {
    const std::string first = workingName("Trip.json");
    EXPECT_TRUE(first.starts_with(".vexa-Trip.json.working-")) << first;
    // The 32 extra characters are the token.
    EXPECT_EQ(first.size(), std::string(".vexa-Trip.json.working-").size() + 32);
    EXPECT_TRUE(isLeftoverName(first)) << first;
    // The same input gives another name each time, so two writers of one file do not share a
    // working file.
    EXPECT_NE(workingName("Trip.json"), first);
    const std::string movie = workingName("Ride", ".mp4");
    EXPECT_TRUE(movie.starts_with(".vexa-Ride.working-") && movie.ends_with(".mp4")) << movie;
    EXPECT_TRUE(isLeftoverName(movie)) << movie;
    // A long name is cut between characters so the whole fits a file system.
    std::string longName;
    // Each "é" takes two bytes in UTF-8, so the name comes to 400 bytes, well over the limit of
    // 255.
    for (int i = 0; i < 200; ++i)
        longName += "é";
    const std::string cut = workingName(longName, ".mp4");
    EXPECT_LE(cut.size(), 255u);
    EXPECT_TRUE(isLeftoverName(cut)) << cut;
    // The fixed parts take 19 bytes and the token 32, which leaves at most 204 for the name. What
    // remains must be an even number of bytes, or a two-byte character was cut in half.
    EXPECT_EQ((cut.size() - std::string(".vexa-.working-.mp4").size() - 32) % 2, 0u) << cut;
}

TEST(Leftovers, AWriteRemovesOnlyOurOwnOldLeftoversInItsFolder) {
    test::TemporaryFolder folder;
    // Three shapes that the sweep must remove: without an extension, with one after the token, and
    // with one before it.
    const std::vector<std::string> old = {".vexa-Trip.json.working-" + token,
                                          ".vexa-Ride.working-" + token + ".mp4",
                                          ".vexa-Ride.mp4.working-" + token};
    // Shaped just like the old ones but never aged. Another writer may still be filling such a
    // file, so its age alone must keep it.
    const std::string young = ".vexa-Trip.json.working-1b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b";
    const std::vector<std::string> kept = {young, "Ride.mp4.part", ".Trip.json.a1B2c3", ".bashrc",
                                           "Trip.mp4"};
    for (const auto& name : old) {
        test::writeFile(folder / name, std::string("torn"));
        // Aged after the write, because writing sets the modification time to now. Two minutes
        // must be enough to count as old.
        age(folder / name, 2);
    }
    for (const auto& name : kept) {
        test::writeFile(folder / name, std::string("keep"));
        // The other kept files are made just as old, so that only their names can protect them.
        if (name != young) age(folder / name, 2);
    }
    // A link of our naming is left alone: it is no file we wrote.
    const std::string link = ".vexa-Link.mp4.working-" + token;
    std::filesystem::create_symlink(folder / "Trip.mp4", folder / link);
    // The link is aged too, so that its youth cannot be the reason it stays.
    age(folder / link, 2);
    std::filesystem::create_directory(folder / "sub");
    // An old leftover one level down, which would be removed if the sweep went into subfolders.
    test::writeFile(folder / "sub" / old.front(), std::string("torn"));
    age(folder / "sub" / old.front(), 2);

    // The sweep is a side effect of an ordinary write, and the file written need not be the one
    // the leftovers came from.
    writeFileAtomically(folder / "Trip.json", "new");

    // The old leftovers are absent from this list, and the new file, the link and the subfolder
    // are added. It is sorted to match the order namesIn gives.
    std::vector<std::string> expected = kept;
    expected.push_back(link);
    expected.push_back("Trip.json");
    expected.push_back("sub");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder.path()), expected);
    EXPECT_EQ(namesIn(folder / "sub"), std::vector<std::string>{old.front()}) << "only that folder";
}

} // namespace
} // namespace vexa::format
