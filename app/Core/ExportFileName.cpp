#include "app/Core/ExportFileName.h"

#include "app/Core/AppSettings.h"

#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace vexa::app::ExportFileName {
namespace {

// Most file systems allow 255 bytes; the room left is for " – platform
// name", a counter and the extension.
constexpr qsizetype maxBaseBytes = 120;

QString cutToBytes(const QString& text, qsizetype maxBytes) {
    QString result;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        bytes += piece.toUtf8().size();
        if (bytes > maxBytes) break;
        result += piece;
        i += length;
    }
    return result;
}

std::filesystem::path numbered(const std::filesystem::path& folder, const QString& stem, int number) {
    const QString name =
        number < 2 ? stem + QStringLiteral(".mp4") : QStringLiteral("%1 %2.mp4").arg(stem).arg(number);
    return folder / name.toStdString();
}

// True once moved; false when `to` exists; errno tells other failures.
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace rename: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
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
        if (moveWithoutReplacing(movie, candidate)) return candidate;
        if (errno != EEXIST)
            throw std::filesystem::filesystem_error("Couldn't name the movie", movie, candidate,
                                                    std::error_code(errno, std::generic_category()));
    }
}

std::filesystem::path workingPath(const std::filesystem::path& folder, const QString& stem) {
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    return folder / QStringLiteral(".%1.%2.mp4").arg(stem, token).toStdString();
}

} // namespace vexa::app::ExportFileName
