/*
 * Condenses what stat reports about a file into a stamp that can be compared with a later one.
 */
#include "platform/format/FileStamp.h"

#include <sys/stat.h>

namespace vexa::format {

FileStamp fileStamp(const struct stat& info) {
    return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::uint64_t(info.st_size),
            std::int64_t(info.st_mtim.tv_sec), std::int64_t(info.st_mtim.tv_nsec)};
}

std::optional<FileStamp> fileStamp(const std::filesystem::path& file) {
    struct stat info {};
    // stat follows links, so a link to a regular file gives the stamp of its target.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return fileStamp(info);
}

} // namespace vexa::format
