#pragma once

#include "Document/ProjectDocument.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace vexa::app {

// The largest project document the editor opens.
inline constexpr std::uintmax_t maxProjectFileBytes = ProjectDocument::maxBytes;

// Reads and decodes a project file for opening. Only a regular file up to
// maxProjectFileBytes is read, so a device, a pipe or a folder fails at once.
// Throws std::exception whose text says why. Given `cuts`, a list longer than
// its most is read to its most and noted there (ProjectDocument::decode).
// Given `exact`, it is set when the file holds the document and nothing more,
// unchanged while it was read.
ProjectDocument readProjectFile(const std::filesystem::path& file, ListCuts* cuts = nullptr,
                                std::optional<ExactFile<ProjectDocument>>* exact = nullptr);

// A project file read for opening. A list read to its most would be saved cut,
// so the file as it was is kept beside it first ("Trip.json.whole", unless a
// copy there holds the same bytes); when that fails the project is not opened
// and its file is left as it is.
struct OpenedProjectFile {
    ProjectDocument document;
    ListCuts cuts;
    QString keptWhole; // the copy made now, when a list was cut
    // Timeline clips, and the comparison, of the entries past a cut list's
    // most: the open has nothing to show them with.
    std::size_t clipsLeftOut = 0;
    bool comparisonLeftOut = false;
    QString notKeptWhy; // why no copy could be kept: the project is then not opened
    // The file as read, when it holds the document and nothing more: a save
    // need not read it again while it stands so.
    std::optional<ExactFile<ProjectDocument>> exactFile;
};
OpenedProjectFile openProjectFile(const QString& file);

} // namespace vexa::app

namespace vexa::app {

// PROJECTS/NAME/NAME.json, or with " 2", " 3"… after the name while a project
// of that name is already there.
std::filesystem::path freeProjectFile(const std::filesystem::path& projectsFolder, const std::string& name);

} // namespace vexa::app
