#pragma once

#include "app/Files/VolumeProbe.h"

#include <QCoreApplication>
#include <QMap>
#include <QThread>
#include <atomic>

// Volumes by folder: a file under a listed folder lies on that volume.
class FakeVolumeProbe final : public vexa::app::VolumeProbe {
  public:
    struct Volume {
        uint64_t id = 1;
        QString removableName; // empty: an internal disk
        int64_t available = 0;
    };
    QMap<QString, Volume> volumes; // folder → volume; "/" is the internal disk by default
    // How often a volume or its room was asked for on the main thread.
    mutable std::atomic<int> mainThreadLooks = 0;

    FakeVolumeProbe() { volumes.insert(QStringLiteral("/"), Volume{1, {}, int64_t(1) << 40}); }

    const Volume& volumeOf(const QString& path) const {
        QString best = QStringLiteral("/");
        for (auto it = volumes.begin(); it != volumes.end(); ++it)
            if ((path == it.key() || path.startsWith(it.key() + QLatin1Char('/'))) &&
                it.key().size() > best.size())
                best = it.key();
        return *volumes.find(best);
    }
    std::optional<uint64_t> volumeID(const QString& path) const override {
        countLook();
        return volumeOf(path).id;
    }
    // How often a volume was asked whether it is removable.
    mutable std::atomic<int> removableLooks = 0;
    std::optional<QString> removableName(const QString& path) const override {
        ++removableLooks;
        const QString& name = volumeOf(path).removableName;
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }
    // While set, a look at a volume's room off the main thread waits, as on a slow card.
    std::atomic<bool> holdRoomLooks = false;
    std::optional<int64_t> available(const QString& path) const override {
        countLook();
        while (holdRoomLooks && QThread::currentThread() != QCoreApplication::instance()->thread())
            QThread::yieldCurrentThread();
        return volumeOf(path).available;
    }

  private:
    void countLook() const {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++mainThreadLooks;
    }
};
