#pragma once

#include <filesystem>

namespace vexa::format {

// The application's folder for files it can make again:
// $XDG_CACHE_HOME/vexa-editor when that is an absolute path, else
// ~/.cache/vexa-editor (/tmp/.cache/vexa-editor without a home).
std::filesystem::path cacheFolder();

// Creates `folder` and the folders above it that are missing, the last one
// readable by its owner only, and checks that it is a real folder (not a
// link) owned by this user, so another user cannot plant files where we read
// and write ours. Throws std::filesystem::filesystem_error when it cannot be
// made or fails the check.
void makePrivateFolder(const std::filesystem::path& folder);

} // namespace vexa::format
