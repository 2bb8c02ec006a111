/*
 * Places received files in one folder of the user's, without replacing what is there. Names are
 * tried by number from 1: a taken name is either the same content, which is reused, or skipped. A
 * transfer's own copy is renamed into place where possible; a sender's original is copied.
 */
#include "app/Files/PhotosCopies.h"

#include "app/Core/AppSettings.h"
#include "app/Core/SafeFiles.h"
#include "platform/format/Leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace vexa::app {
namespace {

// Copies under a hidden name of its own, then takes `target` if still free.
bool copyToFreeName(const QString& source, const QString& target, const CopyProgress& progress) {
    const QFileInfo place(target);
    format::removeLeftovers(place.absolutePath().toStdString());
    // The part lies in the target's own folder, so the final rename stays within one file system.
    const QString part = workingFile(place.absolutePath(), place.fileName());
    copyFileContents(source, part, target, {}, progress);
    if (renameNoReplace(part, target)) return true;
    QFile::remove(part);
    return false;
}

} // namespace

QString PhotosCopies::folder() {
    const QString folder = path();
    QDir().mkpath(folder);
    return folder;
}

QString PhotosCopies::path() {
    return AppSettings::defaultFolder() + QStringLiteral("/From Photos");
}

QString PhotosCopies::failurePrefix() {
    return QStringLiteral("Couldn't get that from Photos: ");
}

QString PhotosCopies::keep(const QString& received, bool isOriginal, const CopyProgress& progress) {
    return keep(received, isOriginal, folder(), progress);
}

std::optional<QString> PhotosCopies::existingCopy(const QString& received) {
    // Cleaned exactly as keep() does it, or the search would look for another name.
    const QString name = AppSettings::safeName(QFileInfo(received).fileName());
    const QString place = folder();
    for (int n = 1;; ++n) {
        const QString candidate = numberedPath(place, name, n);
        // keep() would take this free name, so the search ends here. A broken link counts as
        // taken.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return std::nullopt;
        if (sameFile(candidate, received, SameFileTest::byTime)) return candidate;
    }
}

QString PhotosCopies::keep(const QString& received, bool isOriginal, const QString& folder,
                           const CopyProgress& progress) {
    // Checked before the loop, so a missing file or a folder is refused before any name is tried.
    if (!QFileInfo(received).isFile())
        throw FileError("Couldn't read " + QFileInfo(received).fileName().toStdString());
    const QString name = AppSettings::safeName(QFileInfo(received).fileName());
    for (int n = 1;; ++n) {
        const QString candidate = numberedPath(folder, name, n);
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) {
            if (!sameFile(candidate, received, SameFileTest::byBytes)) continue;
            // Its content is already in the folder, so the transfer's copy is no longer needed.
            if (!isOriginal) QFile::remove(received);
            return candidate;
        }
        if (!isOriginal && renameNoReplace(received, candidate)) return candidate;
        // errno still comes from the rename above. Someone took the name in between, so the next
        // number is tried; other failures, such as a folder on another file system, fall through
        // to copying.
        if (!isOriginal && errno == EEXIST) continue;
        if (copyToFreeName(received, candidate, progress)) return candidate;
    }
}

} // namespace vexa::app
