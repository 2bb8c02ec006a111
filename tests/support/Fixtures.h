#pragma once

#include <filesystem>

namespace vexa::test {

// A real device file in the repository's tests/data/ (read-only). A missing
// one throws std::runtime_error naming it, so the test fails at the lookup
// rather than on an absent result further on.
std::filesystem::path fixture(const std::filesystem::path& relative);

// A fresh folder under the system's temporary folder, removed on destruction.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

} // namespace vexa::test
