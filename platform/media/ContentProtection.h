#pragma once

#include <filesystem>

namespace vexa::media {

// Whether any stream of the file is encrypted or under DRM: a protected MP4
// sample entry ("enca", "encv", "drms", "drmi") or encryption data on the
// stream. Throws MediaError naming the file when it cannot be opened.
bool hasProtectedContent(const std::filesystem::path& file);

} // namespace vexa::media
