#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vexa::format {

// A file opened for reading at explicit offsets. Failures of the file system
// throw std::filesystem::filesystem_error naming the file.
class ReadHandle {
  public:
    explicit ReadHandle(const std::filesystem::path& file);
    ~ReadHandle();
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The file's length when it was opened.
    std::uint64_t length() const { return length_; }

    // Up to `count` bytes from `offset`; fewer at the end of the file, none
    // past it. The buffer never grows beyond what the file holds.
    std::vector<std::uint8_t> read(std::uint64_t offset, std::uint64_t count) const;

  private:
    std::filesystem::path path_;
    int descriptor_ = -1;
    std::uint64_t length_ = 0;
};

} // namespace vexa::format
