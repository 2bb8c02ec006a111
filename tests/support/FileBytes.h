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

// Writes `bytes` as the whole file; a file that cannot be written throws
// std::runtime_error naming it.
template <typename Bytes = std::vector<uint8_t>>
void writeFile(const std::filesystem::path& file, const Bytes& bytes);

extern template void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
extern template void writeFile(const std::filesystem::path& file, const std::string& bytes);

} // namespace vexa::test
