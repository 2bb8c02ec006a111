#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexa::format {

// "cannot save <file>: <reason>", with the reason alone (a system error's text).
struct SaveError : std::runtime_error {
    SaveError(const std::filesystem::path& file, const std::string& reason)
        : std::runtime_error("cannot save " + file.string() + ": " + reason), reason(reason) {}
    std::string reason;
};

// Writes `bytes` to a hidden temporary file beside `file` (format::workingName),
// checks every write, the close and the sync, and only then renames it over
// `file`, keeping the permissions of a file it replaces. A failed write leaves
// the old file as it was. Temporaries that an earlier process left in the
// folder are removed first (removeLeftovers). Throws SaveError.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// The whole file, refused (std::runtime_error naming it) when it cannot be read
// or holds more than `limit` bytes.
std::string readWholeFile(const std::filesystem::path& file, size_t limit);

// Where atomic writes fail as a full disk makes them fail (ENOSPC): once
// `byte` bytes of the data are written, at the close that flushes them, or at
// the sync. Tests set it to prove that every writer keeps the old file.
struct FullDisk {
    enum class At { data, flush, sync };
    At at = At::data;
    size_t byte = 0;
};
// Every atomic write fails at `fault` until it is set back to nothing.
void simulateFullDisk(std::optional<FullDisk> fault);

} // namespace vexa::format
