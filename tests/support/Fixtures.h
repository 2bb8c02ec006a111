#pragma once

#include <filesystem>

namespace vexa::test {

// Real device files shared beside the clone (read-only).
std::filesystem::path sharedFixture(const std::filesystem::path& relative);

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
