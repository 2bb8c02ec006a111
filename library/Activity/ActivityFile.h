#pragma once

#include "Activity/Activity.h"

#include <filesystem>
#include <set>
#include <string>

namespace vexa {

// The one entry from an activity file on disk to an Activity: FIT, GPX or TCX,
// told apart by the file's extension.
namespace ActivityFile {

// "fit", "gpx", "tcx".
const std::set<std::string>& extensions();

// Whether the name's extension, in any letter case, is an activity file's.
// Only the name is looked at.
bool isActivityFile(const std::filesystem::path& file);

// Reads the whole file and decodes it. Throws std::filesystem::filesystem_error
// when the file cannot be read, and VexaError::invalidFile naming the file for
// another extension ("not a FIT, GPX or TCX file"), a malformed file, or one
// with fewer than two distinct recorded points ("no recorded samples").
Activity load(const std::filesystem::path& file);

} // namespace ActivityFile

} // namespace vexa
