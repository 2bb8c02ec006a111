/*
 * Builds the cache path from the environment and prepares a private folder on disk. cacheFolder
 * only composes a path; makePrivateFolder creates the folder and then inspects what really stands
 * there.
 */
#include "platform/format/CacheFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::format {

std::filesystem::path cacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache && std::filesystem::path(cache).is_absolute())
        return std::filesystem::path(cache) / "vexa-editor";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".cache" / "vexa-editor";
}

void makePrivateFolder(const std::filesystem::path& folder) {
    const auto fail = [&](int code) {
        throw std::filesystem::filesystem_error("cannot use the folder", folder,
                                                std::error_code(code, std::generic_category()));
    };
    // The root folder is its own parent, hence the second test.
    if (folder.has_parent_path() && folder.parent_path() != folder)
        std::filesystem::create_directories(folder.parent_path());
    // A folder left from an earlier run is fine here; the checks below decide whether it can be
    // used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(errno);
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test.
    if (lstat(folder.c_str(), &info) != 0) fail(errno);
    if (!S_ISDIR(info.st_mode)) fail(ENOTDIR);
    if (info.st_uid != geteuid()) fail(EPERM);
}

} // namespace vexa::format
