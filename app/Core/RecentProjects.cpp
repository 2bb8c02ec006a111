/*
 * Keeps the list of recent projects, finds project files in a folder and makes names fit for the
 * file system. withRecent builds the list, storeRecents writes it as paths with parallel
 * bookmarks, and loadRecents joins the two again by index. Listing and loading stop at
 * recentProjectsLimit, but storeRecents writes whatever it is given. The path and name functions
 * hold no state; the stored list lives in the UserDefaults passed in.
 */
#include "app/Core/RecentProjects.h"

#include "Core/Bookmark.h"
#include "Core/TextCap.h"
#include "platform/format/UnicodeText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vexa::app {

// A relative path is taken from the current working directory. The cleaning is on the text alone,
// so a symbolic link and its target stay two different paths.
QString standardizedPath(const QString& path) {
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// The new file is not checked for existence, only the older entries are. With ten other entries
// still on disk the list grows to eleven, and the last one falls off.
QStringList withRecent(const QStringList& recents, const QString& projectFile) {
    const QString key = standardizedPath(projectFile);
    QStringList list{projectFile};
    for (const QString& entry : recents) {
        if (standardizedPath(entry) != key && QFileInfo::exists(entry)) list.append(entry);
    }
    if (list.size() > recentProjectsLimit) list.resize(recentProjectsLimit);
    return list;
}

QStringList existingEntries(const QStringList& entries) {
    QStringList existing;
    for (const QString& entry : entries)
        if (QFileInfo::exists(entry)) existing.append(entry);
    return existing;
}

// Both arrays grow in the same pass, so index i means the same project in each; loadRecents
// depends on that.
void storeRecents(UserDefaults& defaults, const QStringList& recents) {
    JSON paths = JSON::array();
    JSON bookmarks = JSON::array();
    for (const QString& entry : recents) {
        paths.push_back(entry.toStdString());
        bookmarks.push_back(UserDefaults::dataValue(Bookmark::make(entry.toStdString())));
    }
    // Noted again as they were, as at every opening of the most recent project,
    // the lists are no change: a write would encode megabytes of saved bikes
    // only to find the file holds them, taking cores from the opening.
    const auto store = [&defaults](std::string_view key, JSON list) {
        if (const JSON* stored = defaults.value(key); !stored || *stored != list)
            defaults.set(key, std::move(list));
    };
    store("recentProjectPaths", std::move(paths));
    store("recentProjectBookmarks", std::move(bookmarks));
}

// An empty stored array gives an empty list, not nullopt. Entries whose files are gone are kept
// here.
std::optional<QStringList> loadRecents(const UserDefaults& defaults) {
    const JSON* paths = defaults.value("recentProjectPaths");
    if (!paths || !paths->is_array()) return std::nullopt;
    std::vector<std::vector<uint8_t>> bookmarks;
    if (const JSON* stored = defaults.value("recentProjectBookmarks"); stored && stored->is_array()) {
        for (const JSON& element : *stored) {
            auto bytes = UserDefaults::readData(element);
            // One unreadable bookmark drops them all, and the stored paths are used as they stand.
            if (!bytes) {
                bookmarks.clear();
                break;
            }
            bookmarks.push_back(std::move(*bytes));
        }
    }
    QStringList recents;
    for (size_t i = 0; i < paths->size(); ++i) {
        const JSON& path = (*paths)[i];
        // Skipped by `continue`, so i still counts this element and later paths keep their own
        // bookmarks.
        if (!path.is_string()) continue;
        std::optional<std::filesystem::path> resolved;
        if (i < bookmarks.size() && !bookmarks[i].empty()) resolved = Bookmark::resolve(bookmarks[i]);
        recents.append(resolved ? QString::fromStdString(resolved->string())
                                : QString::fromStdString(path.get<std::string>()));
        if (recents.size() == recentProjectsLimit) break;
    }
    return recents;
}

QStringList listProjectFiles(const QString& folder) {
    const QDir directory(folder);
    if (folder.isEmpty() || !directory.exists()) return {};
    struct Found {
        QString file;
        QDateTime modified;
    };
    std::vector<Found> found;
    const QFileInfoList entries =
        directory.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        QString file;
        if (entry.suffix().toLower() == QStringLiteral("json")) {
            file = entry.absoluteFilePath();
        } else {
            // Folder Trip is looked up as Trip/Trip.json. A plain file such as notes.txt gives a
            // path that does not exist and is passed over.
            const QString inside =
                entry.absoluteFilePath() + QLatin1Char('/') + entry.fileName() + QStringLiteral(".json");
            if (!QFileInfo::exists(inside)) continue;
            file = inside;
        }
        found.push_back({file, QFileInfo(file).lastModified()});
    }
    // Entries without a valid time go last. The sort is stable, so equal times keep the name order
    // of the listing.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.modified.isValid() != b.modified.isValid()) return a.modified.isValid();
        return a.modified > b.modified;
    });
    QStringList files;
    for (const Found& entry : found) {
        if (files.size() == recentProjectsLimit) break;
        files.append(entry.file);
    }
    return files;
}

QString cutToBytes(const QString& text, qsizetype maxBytes) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view kept =
        format::graphemePrefix(std::string_view(utf8.constData(), size_t(utf8.size())), size_t(maxBytes));
    return QString::fromUtf8(kept.data(), qsizetype(kept.size()));
}

QString safeFileName(const QString& name) {
    QString cleaned;
    cleaned.reserve(name.size());
    // Characters beyond 16 bits arrive as two surrogates, which are not of the control category,
    // so both halves are kept.
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char(':')) {
            cleaned.append(QLatin1Char('-'));
        } else if (c.category() != QChar::Other_Control) {
            cleaned.append(c);
        }
    }
    // Trimmed again because the cut may end just after a blank. The limit counts UTF-8 bytes, not
    // characters.
    cleaned = cutToBytes(cleaned.trimmed(), qsizetype(longestFileStem)).trimmed();
    // A leading dot replaces the whole name: ".env" becomes "Untitled", not "env".
    if (cleaned.isEmpty() || cleaned.startsWith(QLatin1Char('.'))) return QStringLiteral("Untitled");
    return cleaned;
}

} // namespace vexa::app
