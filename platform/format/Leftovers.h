#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vexa::format {

// What every name our writers give a file before it is complete begins with.
// Other programs' partial downloads, backups and working copies look much like
// ours otherwise, and riders name their own files freely after the mark; only
// the whole shape below tells the clean-up a file is its own.
inline constexpr std::string_view workingMark = ".vexa-";

// The name every writer gives `name` while it is written:
// ".vexa-NAME.working-TOKEN", TOKEN a fresh 32 lower-case hex digits, then
// `extension` (".mp4", or none) for a muxer that picks the format by it. NAME
// is cut on a character boundary so the whole fits a file system's 255 bytes.
std::string workingName(std::string_view name, std::string_view extension = {});

// Whether `name` has the shape workingName gives, the only one the clean-up
// removes. The rider's own files that begin with the mark (".vexa-notes.txt",
// ".vexa-Trip.backup", ".vexa-song.mp3.part") do not have it.
bool isLeftoverName(std::string_view name);

// Removes the files of our working names in `folder` that a process killed
// mid-write left behind: regular files of ours, untouched for a minute (so a
// write under way in another process keeps its file). A folder is looked
// through at most once a minute; failures are ignored.
void removeLeftovers(const std::filesystem::path& folder);

} // namespace vexa::format
