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

// Whether `name` is one our writers give a file while they write it: the mark,
// then a name and the writer's own ending. NAME.XXXXXX (six random letters or
// digits: an atomic write), NAME.partial-N[.EXT] (a movie), NAME.HHHHHHHH.mp4
// (an export before it takes its name), NAME.part (a copy) and N.tile.partN (a
// map tile). The rider's own files that merely begin with the mark
// (".vexa-notes.txt") are none of these.
bool isLeftoverName(std::string_view name);

// Removes the files of our working names in `folder` that a process killed
// mid-write left behind: regular files of ours, untouched for a minute (so a
// write under way in another process keeps its file). A folder is looked
// through at most once a minute; failures are ignored.
void removeLeftovers(const std::filesystem::path& folder);

} // namespace vexa::format
