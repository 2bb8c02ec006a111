#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vexa::format {

// What every name our writers give a file before it is complete begins with.
// Other programs' partial downloads, backups and working copies look much like
// ours otherwise; only this mark tells the clean-up a file is its own.
inline constexpr std::string_view workingMark = ".vexa-";

// `name` as it is called while it is written: the mark, then `name`.
std::string workingName(std::string_view name);

// Whether `name` is one of our working names: the mark and something after it.
bool isLeftoverName(std::string_view name);

// Removes the files of our working names in `folder` that a process killed
// mid-write left behind: regular files of ours, untouched for a minute (so a
// write under way in another process keeps its file). A folder is looked
// through at most once a minute; failures are ignored.
void removeLeftovers(const std::filesystem::path& folder);

} // namespace vexa::format
