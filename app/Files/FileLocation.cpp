/*
 * Tells where a file lies by testing the project folder first, then removable volumes, and
 * otherwise naming its folder.
 */
#include "app/Files/FileLocation.h"

#include "app/Core/RecentProjects.h"
#include "app/Files/FileText.h"

#include <QFileInfo>

namespace vexa::app {

bool isInsideFolder(const QString& file, const QString& folder) {
    const QString root = standardizedPath(folder);
    // The added slash keeps "/rides/ab/x" from counting as inside "/rides/a"; the root already
    // ends in one.
    return standardizedPath(file).startsWith(root == QStringLiteral("/") ? root : root + QLatin1Char('/'));
}

FileLocation fileLocation(const QString& file, const QString& projectFolder, const VolumeProbe& probe) {
    // Tested first, so a project kept on a removable volume still gives inProject.
    if (isInsideFolder(file, projectFolder)) return {FileLocation::Kind::inProject, {}};
    if (const auto volume = probe.removableName(file)) return {FileLocation::Kind::removable, *volume};
    return {FileLocation::Kind::folder, tildePath(QFileInfo(standardizedPath(file)).absolutePath())};
}

} // namespace vexa::app
