#pragma once

#include "Document/ProjectDocument.h"

#include <cstdint>
#include <filesystem>

namespace vexa::app {

// The largest project document the editor opens.
inline constexpr std::uintmax_t maxProjectFileBytes = 256u << 20;

// Reads and decodes a project file for opening. Only a regular file up to
// maxProjectFileBytes is read, so a device, a pipe or a folder fails at once.
// Throws std::exception whose text says why.
ProjectDocument readProjectFile(const std::filesystem::path& file);

} // namespace vexa::app

namespace vexa::app {

// PROJECTS/NAME/NAME.json, or with " 2", " 3"… after the name while a project
// of that name is already there.
std::filesystem::path freeProjectFile(const std::filesystem::path& projectsFolder, const std::string& name);

} // namespace vexa::app
