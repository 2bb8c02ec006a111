#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vexa::test {

// The whole contents of a file, as std::vector<uint8_t> or std::string. A file
// that cannot be read throws std::runtime_error naming it.
template <typename Bytes = std::vector<uint8_t>> Bytes readFile(const std::filesystem::path& file);

extern template std::vector<uint8_t> readFile(const std::filesystem::path& file);
extern template std::string readFile(const std::filesystem::path& file);

} // namespace vexa::test
