/*
 * Builds the names a ride's reading file can have out of its first chapter: the file's stem gives
 * the base, and a hash of its path gives the tag that sets apart rides with equal bases.
 */
#include "app/Core/EngineFileName.h"

#include "app/Core/RecentProjects.h"

#include <QCryptographicHash>
#include <filesystem>

namespace vexa::app::EngineFileName {

namespace {
const QString ending = QStringLiteral(".engine.json");
}

QString base(const Ride& camera, const QString& rideName) {
    const auto& chapters = camera.chapters();
    if (chapters.empty()) return safeFileName(rideName);
    return QString::fromStdString(chapters.front().url.stem().string());
}

QString tag(const Ride& camera, const QString& fallback) {
    const auto& chapters = camera.chapters();
    QByteArray key = fallback.toUtf8();
    if (!chapters.empty()) {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(chapters.front().url, error);
        // When the path cannot be made absolute, the path as stored is hashed instead.
        key = QByteArray::fromStdString((error ? chapters.front().url : absolute).string());
    }
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(8));
}

QString name(const QString& base, const QString& tag, bool baseShared) {
    return baseShared ? base + QLatin1Char('-') + tag + ending : base + ending;
}

QStringList candidates(const QString& base, const QString& tag) {
    // The order matters: AppModel::engineFile takes the front for a shared base and the back
    // otherwise.
    return {name(base, tag, true), name(base, tag, false)};
}

} // namespace vexa::app::EngineFileName
