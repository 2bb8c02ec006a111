/*
 * Checks on a real temporary folder and the real environment that the cache folder is made private
 * to its owner, and that its place comes from XDG_CACHE_HOME or, failing that, from the home
 * folder.
 */
#include "platform/format/CacheFolder.h"

#include "support/Fixtures.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vexa::format {
namespace {

TEST(CacheFolder, MadePrivateAndRefusedWhenNotAFolderOfOurs) {
    test::TemporaryFolder folder;
    const auto cache = folder / "cache" / "vexa-editor";
    makePrivateFolder(cache);
    struct stat info {};
    ASSERT_EQ(stat(cache.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NO_THROW(makePrivateFolder(cache)) << "already there";

    std::ofstream(folder / "file") << "x";
    std::filesystem::create_directory_symlink(folder / "cache", folder / "link");
    // The link leads to a real directory, so its refusal shows that a symbolic link is not
    // followed.
    for (const auto& wrong : {folder / "file", folder / "link"})
        EXPECT_THROW(makePrivateFolder(wrong), std::filesystem::filesystem_error) << wrong;
}

TEST(CacheFolder, FollowsXDGAndFallsBackToHome) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    setenv("XDG_CACHE_HOME", "/var/cache/someone", 1);
    EXPECT_EQ(cacheFolder(), "/var/cache/someone/vexa-editor");
    setenv("XDG_CACHE_HOME", "relative", 1);
    EXPECT_NE(cacheFolder().string().find("/.cache/vexa-editor"), std::string::npos);
    if (saved)
        setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

} // namespace
} // namespace vexa::format
