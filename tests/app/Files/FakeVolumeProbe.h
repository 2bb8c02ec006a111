#pragma once

#include "app/Files/VolumeProbe.h"

#include <QMap>

// Volumes by folder: a file under a listed folder lies on that volume.
class FakeVolumeProbe final : public vexa::app::VolumeProbe {
  public:
    struct Volume {
        uint64_t id = 1;
        QString removableName; // empty: an internal disk
        int64_t available = 0;
    };
    QMap<QString, Volume> volumes; // folder → volume; "/" is the internal disk by default

    FakeVolumeProbe() { volumes.insert(QStringLiteral("/"), Volume{1, {}, int64_t(1) << 40}); }

    const Volume& volumeOf(const QString& path) const {
        QString best = QStringLiteral("/");
        for (auto it = volumes.begin(); it != volumes.end(); ++it)
            if ((path == it.key() || path.startsWith(it.key() + QLatin1Char('/'))) &&
                it.key().size() > best.size())
                best = it.key();
        return *volumes.find(best);
    }
    std::optional<uint64_t> volumeID(const QString& path) const override { return volumeOf(path).id; }
    std::optional<QString> removableName(const QString& path) const override {
        const QString& name = volumeOf(path).removableName;
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }
    std::optional<int64_t> available(const QString& path) const override { return volumeOf(path).available; }
};
