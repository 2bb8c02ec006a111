#pragma once

#include "platform/format/FileStamp.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexa::format {

// "cannot save <file>: <reason>", with the reason alone (a system error's
// text) and the system error's number.
struct SaveError : std::runtime_error {
    SaveError(const std::filesystem::path& file, const std::string& reason, int code = 0)
        : std::runtime_error("cannot save " + file.string() + ": " + reason), reason(reason), code(code) {}
    std::string reason;
    int code;
};

// Writes `bytes` to a hidden temporary file beside `file` (format::workingName),
// checks every write, the close and the sync, and only then renames it over
// `file`, keeping the permissions of a file it replaces. A failed write leaves
// the old file as it was. Temporaries that an earlier process left in the
// folder are removed first (removeLeftovers). Throws SaveError. The file as
// written.
FileStamp writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Where a file's bytes are written, piece by piece.
using ByteSink = std::function<void(std::string_view)>;
// The same for the bytes `write` hands the sink it is given, in pieces: a
// large file's are never held whole. What `write` throws leaves the old file.
FileStamp writeFileAtomically(const std::filesystem::path& file,
                              const std::function<void(const ByteSink&)>& write);

// Moves a file to a name that must not exist yet; false with errno EEXIST when
// it does. Never replaces a file, also on file systems without no-replace
// renames (there a hard link and an unlink stand in).
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// A copy kept beside a file: where, and whether this call made it (false: a
// copy there already kept what this one would).
struct KeptCopy {
    std::filesystem::path path;
    bool made = false;
};

// "<file>: <reason>", with the reason alone, as the rider is told it: "there
// was no room to keep a copy", or "no copy could be kept (<the system's words>)".
struct CopyError : std::runtime_error {
    CopyError(const std::filesystem::path& file, const std::string& reason)
        : std::runtime_error(file.string() + ": " + reason), reason(reason) {}
    std::string reason;
};

// The name of a file kept beside `file`, the n-th of its `label`: every file
// set aside or copied beside another takes "NAME.label", then "NAME.label2",
// "NAME.label3"…
std::filesystem::path asideName(const std::filesystem::path& file, std::string_view label, int n);

// Moves `file` out of its place to the first free asideName(file, label, n),
// never replacing anything, a name taken while it looks included; where it
// went. Throws CopyError with the system's words when it cannot move.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string_view label);

// Names a file's copies may have taken beside it, n = 1, 2, … in turn.
using CopyNames = std::function<std::filesystem::path(int n)>;
// Whether a copy already there keeps what a new one would; never throws.
using KeepsAlready = std::function<bool(const std::filesystem::path& copy)>;

// Keeps `file` as it is under the first free asideName(file, label, n),
// unless a copy there already keeps it: holds the same bytes, or passes
// `keeps` when given. A copy under one of `earlier` (names copies took before,
// looked at while taken) that holds the same bytes keeps it too. The copy is
// written as atomic writes are, then moved to its name without replacing
// anything, so a copy cut short is never left under a kept name; a failure
// leaves nothing behind and `file` untouched. A name that cannot be looked at
// (too long, say) fails with the system's words. Throws CopyError.
KeptCopy keepCopy(const std::filesystem::path& file, std::string_view label, const KeepsAlready& keeps = {},
                  const CopyNames& earlier = {});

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
