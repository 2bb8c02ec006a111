#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vexa::image {

// A photo file that cannot be read or decoded; the message names the file.
class StillImageError : public std::runtime_error {
  public:
    StillImageError(const std::filesystem::path& file, const std::string& what)
        : std::runtime_error(file.filename().string() + ": " + what), file_(file) {}

    const std::filesystem::path& file() const noexcept { return file_; }

  private:
    std::filesystem::path file_;
};

} // namespace vexa::image
