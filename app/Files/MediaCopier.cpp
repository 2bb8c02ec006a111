/*
 * Copies a media file into a folder under the first usable numbered name, or finds a copy already
 * there. Both entry points search with the same loop but compare files differently. A copy is
 * written under a working name and renamed at the end, so the final name does not show a
 * half-written file.
 */
#include "app/Files/MediaCopier.h"

#include "platform/format/Leftovers.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace vexa::app {
namespace {

struct Candidate {
    // Kept with its number so that a search can go on from the next one.
    QString path;
    int number;
};

// The first name from `n` on that is free or holds this very file already.
Candidate firstFree(const QString& folder, const QString& name, const QString& source, int n, bool* same,
                    SameFileTest test = SameFileTest::byKind) {
    for (;; ++n) {
        const QString path = numberedPath(folder, name, n);
        // exists() follows links and is false for a broken one, yet such a link still occupies the
        // name.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return {path, n};
        if (sameFile(path, source, test)) {
            *same = true;
            return {path, n};
        }
    }
}

} // namespace

std::optional<QString> MediaCopier::existingCopy(const QString& source, const QString& folder) {
    bool same = false;
    const Candidate found =
        firstFree(folder, QFileInfo(source).fileName(), source, 1, &same, SameFileTest::byTime);
    // The search stopped at a free name, so no copy lies before the first gap in the numbers.
    if (!same) return std::nullopt;
    return found.path;
}

QString MediaCopier::copy(const QString& source, const QString& folder, const CopyProgress& progress,
                          std::stop_token stop, const FinishCalls& calls) {
    const QString name = QFileInfo(source).fileName();
    // Parts of copies killed earlier in this folder go first.
    format::removeLeftovers(folder.toStdString());
    const int64_t bytes = size(source);
    bool same = false;
    Candidate target = firstFree(folder, name, source, 1, &same);
    if (same) {
        // A reused file is reported as fully copied, so progress still reaches its end.
        if (progress) progress(bytes);
        return target.path;
    }
    const QString part = workingFile(folder, QFileInfo(target.path).fileName());
    copyFileContents(source, part, target.path, stop, progress, calls);
    while (!renameNoReplace(part, target.path)) {
        // Read at once, before another call can change errno.
        const int error = errno;
        if (error != EEXIST) {
            QFile::remove(part);
            throw FileError("Couldn't name the copy of " + name.toStdString() + ": " + std::strerror(error));
        }
        // Another file took the name meanwhile.
        target = firstFree(folder, name, source, target.number + 1, &same);
        // The other file turned out to be this one. Otherwise the finished part is tried under the
        // new name without copying its bytes again.
        if (same) {
            QFile::remove(part);
            return target.path;
        }
    }
    return target.path;
}

} // namespace vexa::app
