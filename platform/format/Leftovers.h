#pragma once

#include <filesystem>
#include <string_view>

namespace vexa::format {

// Whether `name` is one of the temporary names our writers give a file before
// it is complete: ".NAME.XXXXXX" (atomic writes), ".NAME.partial-DIGITS.EXT"
// (movie writes), ".NAME.XXXXXXXX.EXT" (exports before they take their name),
// "NAME.EXT.part" (media copies) and ".receiving-UUID.part" (received copies).
bool isLeftoverName(std::string_view name);

// Removes the files of our temporary naming in `folder` that a process killed
// mid-write left behind: regular files of ours, untouched for a minute (so a
// write under way in another process keeps its file). A folder is looked
// through at most once a minute; failures are ignored.
void removeLeftovers(const std::filesystem::path& folder);

} // namespace vexa::format
