#pragma once

#include <filesystem>
#include <string_view>

namespace vexa::format {

// Writes the bytes atomically: a temporary file in the same folder, flushed,
// then renamed over `file`, keeping the permissions of the file it replaces.
// A failed write leaves the old file as it was and throws std::runtime_error
// "cannot save <file>: <reason>".
void writeAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace vexa::format
