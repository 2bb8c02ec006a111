#include "app/Core/ExportFileName.h"

#include "app/Core/AppSettings.h"
#include "app/Core/RecentProjects.h"
#include "app/Core/SafeFiles.h"
#include "platform/format/Leftovers.h"

#include <QFile>
#include <cerrno>
#include <system_error>

namespace vexa::app::ExportFileName {
namespace {

// Most file systems allow 255 bytes; the room left is for " – platform
// name", a counter and the extension.
constexpr qsizetype maxBaseBytes = 120;

std::filesystem::path numbered(const std::filesystem::path& folder, const QString& stem, int number) {
    return QFile::encodeName(
               numberedPath(QFile::decodeName(folder.c_str()), stem + QStringLiteral(".mp4"), number))
        .toStdString();
}

} // namespace

QString safeName(const QString& text) {
    // The project's rule, then short enough for the platform, preset and counter to follow.
    return cutToBytes(AppSettings::safeName(text), maxBaseBytes).trimmed();
}

QString stem(const QString& baseName, const ExportPreset& preset) {
    QString name = QString::fromStdString(preset.name);
    name.replace(u':', u'x');
    return safeName(baseName) + QStringLiteral(" – ") + QString::fromStdString(preset.platform) + u' ' + name;
}

std::filesystem::path freePath(const std::filesystem::path& folder, const QString& stem) {
    for (int number = 1;; ++number) {
        auto candidate = numbered(folder, stem, number);
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) return candidate;
    }
}

std::filesystem::path claim(const std::filesystem::path& movie, const std::filesystem::path& folder,
                            const QString& stem) {
    for (int number = 1;; ++number) {
        auto candidate = numbered(folder, stem, number);
        if (renameNoReplace(QFile::decodeName(movie.c_str()), QFile::decodeName(candidate.c_str())))
            return candidate;
        if (errno != EEXIST)
            throw std::filesystem::filesystem_error("Couldn't name the movie", movie, candidate,
                                                    std::error_code(errno, std::generic_category()));
    }
}

std::filesystem::path workingPath(const std::filesystem::path& folder, const QString& stem) {
    // The writer picks its muxer by the extension of the file it is given.
    return folder / format::workingName(stem.toStdString(), ".mp4");
}

} // namespace vexa::app::ExportFileName
