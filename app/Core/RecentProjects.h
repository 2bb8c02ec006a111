#pragma once

#include "app/Core/UserDefaults.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vexa::app {

// The rules behind "Open Recent", the project listing and safe file names.

inline constexpr int recentProjectsLimit = 10;

// An absolute path with "." and ".." components and trailing slashes removed.
QString standardizedPath(const QString& path);

// The recent list with `projectFile` put first, as given: no other entry for
// the same standardized path, no entry whose file is gone, at most ten.
QStringList withRecent(const QStringList& recents, const QString& projectFile);
// The entries whose files (or folders) exist now.
QStringList existingEntries(const QStringList& entries);

// Two arrays of equal length: "recentProjectPaths" and "recentProjectBookmarks".
void storeRecents(UserDefaults& defaults, const QStringList& recents);
// Nothing when no path list is stored (a first run).
std::optional<QStringList> loadRecents(const UserDefaults& defaults);

// The newest project files of a folder, at most ten: its .json files and each
// folder Trip holding Trip.json. A folder that cannot be listed gives none.
QStringList listProjectFiles(const QString& folder);

// The longest start of `text` that takes at most `maxBytes` bytes in UTF-8 and
// ends between two user-perceived characters.
QString cutToBytes(const QString& text, qsizetype maxBytes);

// A name usable as one file or folder name: no "/", ":", NUL or control
// characters, no surrounding blanks, not hidden, not longer than a file
// system allows; "Untitled" when nothing usable is left.
QString safeFileName(const QString& name);

} // namespace vexa::app
