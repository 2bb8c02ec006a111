#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vexa::format {

// Writes `bytes` to a hidden temporary file beside `file`, flushes it to disk
// and renames it over `file`, keeping the permissions of a file it replaces. A
// failed write leaves the old file as it was. Throws std::runtime_error
// ("cannot save <file>: <reason>").
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// The whole file, refused (std::runtime_error naming it) when it cannot be read
// or holds more than `limit` bytes.
std::string readWholeFile(const std::filesystem::path& file, size_t limit);

} // namespace vexa::format
