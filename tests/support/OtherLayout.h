#pragma once

#include "Core/JSONCoding.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace vexa::test {

// `json` as another writer may lay it out: keys in reverse order at every
// depth, indented by four spaces.
std::string otherLayout(const JSON& json);

// A file's identity on the disk and its time of change: an atomic write, or
// any write, changes one of them.
struct FileStamp {
    ino_t node = 0;
    timespec changed{};

    bool operator==(const FileStamp& other) const {
        return node == other.node && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};
FileStamp fileStamp(const std::filesystem::path& file);

} // namespace vexa::test
