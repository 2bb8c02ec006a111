/*
 * Loads a bike from disk.
 */
#include "app/Core/BikeFileReading.h"

#include <QFile>

namespace vexa::app {

std::optional<EngineProfile> readBikeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Asking for one byte past the limit exposes an oversized file without reading all of it.
    const QByteArray bytes = file.read(qint64(BikeFile::maxBytes) + 1);
    if (size_t(bytes.size()) > BikeFile::maxBytes) return std::nullopt;
    return BikeFile::decoded(std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace vexa::app
