/*
 * Answers which volume a path lies on, whether that volume is removable and how much space it has
 * left. The removable check runs as a chain: the path is climbed to something that exists, stat
 * gives its device number, sysfs turns that number into a block device, and the device's flag or
 * bus path decides. A step that finds nothing ends the chain with an empty optional.
 */
#include "app/Files/VolumeProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vexa::app {
namespace {

QByteArray readAttribute(const QString& file) {
    // Sysfs attributes end in a newline, so "1\n" is trimmed to "1". A file that won't open gives
    // an empty array, which the caller reads as "not removable".
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) return {};
    return input.read(64).trimmed();
}

// The nearest path that exists: a file not written yet is measured by its folder.
QString existingAncestor(const QString& path) {
    // With only /media/card present, /media/card/new/ride.mp4 climbs to /media/card. The checks
    // for "/" and for an empty path end the loop where no parent is left.
    QString current = QDir::cleanPath(path);
    while (!QFileInfo::exists(current) && current != QStringLiteral("/") && !current.isEmpty())
        current = QFileInfo(current).absolutePath();
    return current;
}

} // namespace

bool isRemovableDevice(const BlockDevice& device) {
    if (device.removableFlag) return true;
    const QString& path = device.sysPath;
    // External USB disks often report 0 in their removable flag, so the bus in the resolved path
    // counts too.
    return path.contains(QStringLiteral("/usb")) || path.contains(QStringLiteral("/mmc_host/")) ||
           path.contains(QStringLiteral("/firewire")) || path.contains(QStringLiteral("/ieee1394")) ||
           path.contains(QStringLiteral("/memstick"));
}

const VolumeProbe& VolumeProbe::system() {
    static const SystemVolumeProbe probe;
    return probe;
}

SystemVolumeProbe::SystemVolumeProbe(QString sysRoot) : sysRoot_(std::move(sysRoot)) {}

std::optional<uint64_t> SystemVolumeProbe::volumeID(const QString& path) const {
    struct stat info {};
    // Needs an existing path, and follows symbolic links to the volume of their target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return uint64_t(info.st_dev);
}

std::optional<BlockDevice> SystemVolumeProbe::blockDevice(uint64_t deviceID) const {
    const dev_t device = dev_t(deviceID);
    const QString link = sysRoot_ + QStringLiteral("/dev/block/%1:%2").arg(major(device)).arg(minor(device));
    const QString resolved = QFileInfo(link).canonicalFilePath();
    // Memory, overlay and network file systems have no block device.
    if (resolved.isEmpty()) return std::nullopt;
    // Only a whole disk has the removable attribute. 8:17 may resolve to .../block/sdb/sdb1, which
    // holds a "partition" file, so the flag is read from .../block/sdb.
    const bool partition = QFileInfo::exists(resolved + QStringLiteral("/partition"));
    const QString disk = partition ? QFileInfo(resolved).absolutePath() : resolved;
    return BlockDevice{resolved, readAttribute(disk + QStringLiteral("/removable")) == "1"};
}

std::optional<QString> SystemVolumeProbe::removableName(const QString& path) const {
    const QString existing = existingAncestor(path);
    const auto id = volumeID(existing);
    if (!id) return std::nullopt;
    const auto device = blockDevice(*id);
    if (!device || !isRemovableDevice(*device)) return std::nullopt;
    const QStorageInfo storage(existing);
    // The volume's label comes first, then the last folder of its mount point, then a fixed phrase
    // for a mount point without a folder name, such as "/".
    if (!storage.name().isEmpty()) return storage.name();
    const QString mountName = QFileInfo(storage.rootPath()).fileName();
    return mountName.isEmpty() ? QStringLiteral("external drive") : mountName;
}

std::optional<int64_t> SystemVolumeProbe::available(const QString& path) const {
    const QStorageInfo storage(existingAncestor(path));
    if (!storage.isValid() || !storage.isReady()) return std::nullopt;
    return int64_t(storage.bytesAvailable());
}

} // namespace vexa::app
