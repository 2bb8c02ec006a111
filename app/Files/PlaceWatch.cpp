/*
 * Sends one signal for two kinds of change: a watched folder's content, reported by Qt, and the
 * set of mounted volumes, compared on a timer.
 */
#include "app/Files/PlaceWatch.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <set>

namespace vexa::app {

namespace {

QStringList mountedRoots() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        roots << volume.rootPath();
    // Sorted, so the same volumes listed in another order do not count as a change.
    roots.sort();
    return roots;
}

// Linux tells no one of mounts; reading the table is cheap enough to look now and then.
constexpr int mountCheckMilliseconds = 2000;

} // namespace

// The first look is taken here, so volumes already mounted cause no signal.
PlaceWatch::PlaceWatch(QObject* parent) : QObject(parent), mounts_(mountedRoots()) {
    connect(&folders_, &QFileSystemWatcher::directoryChanged, this, &PlaceWatch::changed);
    connect(&mountTimer_, &QTimer::timeout, this, &PlaceWatch::checkMounts);
    mountTimer_.start(mountCheckMilliseconds);
}

void PlaceWatch::watchFoldersOf(const QStringList& files) {
    std::set<QString> wanted;
    for (const QString& file : files) {
        const QString folder = QFileInfo(file).absolutePath();
        // Many files in one folder need one watch. A folder that is gone is left out.
        if (QFileInfo(folder).isDir()) wanted.insert(folder);
    }
    const QStringList watched = folders_.directories();
    for (const QString& folder : watched)
        if (!wanted.contains(folder)) folders_.removePath(folder);
    for (const QString& folder : wanted)
        if (!watched.contains(folder)) folders_.addPath(folder);
}

void PlaceWatch::checkMounts() {
    QStringList now = mountedRoots();
    if (now == mounts_) return;
    // Stored before the signal, so a receiver that calls back in finds no difference.
    mounts_ = std::move(now);
    emit changed();
}

} // namespace vexa::app
