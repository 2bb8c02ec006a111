#pragma once

#include "app/Files/VolumeProbe.h"

#include <QString>

namespace vexa::app {

// Where one media file lies for the open project.
struct FileLocation {
    enum class Kind { removable, folder, inProject };
    Kind kind = Kind::folder;
    // The volume's name (removable), or the holding folder with "~" for home (folder).
    QString text;

    bool operator==(const FileLocation&) const = default;
};

// Whether `file` lies inside `folder` (standardized paths, not the folder itself).
bool isInsideFolder(const QString& file, const QString& folder);

FileLocation fileLocation(const QString& file, const QString& projectFolder, const VolumeProbe& probe);

} // namespace vexa::app
