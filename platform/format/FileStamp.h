#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

struct stat;

namespace vexa::format {

// A file as it stood once: the same file, unchanged since, while its device,
// inode, size and modification time are all the same. Replacing it (as every
// atomic write does) gives another inode; writing into it, another time.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp fileStamp(const struct stat& info);
// None for a path that is no regular file.
std::optional<FileStamp> fileStamp(const std::filesystem::path& file);

} // namespace vexa::format
