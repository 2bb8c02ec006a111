#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace vexa::app {

// What the file system tells about the volume a file lies on. Behind an
// interface so tests can stand a file on a card or another disk.
class VolumeProbe {
  public:
    virtual ~VolumeProbe() = default;

    // Identifies the volume (the device number); nothing when the path cannot be read.
    virtual std::optional<uint64_t> volumeID(const QString& path) const = 0;
    // The name of the removable or external volume the file lies on (a memory
    // card, a USB or FireWire drive); nothing for internal disks, memory file
    // systems and network shares.
    virtual std::optional<QString> removableName(const QString& path) const = 0;
    // Free bytes for the user on the volume; nothing when it cannot be read.
    virtual std::optional<int64_t> available(const QString& path) const = 0;

    // The probe of this machine.
    static const VolumeProbe& system();
};

// The block device behind a device number, as /sys/dev/block shows it.
struct BlockDevice {
    // The device's directory under /sys/devices, its links resolved.
    QString sysPath;
    // The "removable" attribute of the disk (of the partition's parent).
    bool removableFlag = false;
};

// Whether a disk counts as removable from where the kernel placed it: its own
// flag, or a bus that carries cards and external drives.
bool isRemovableDevice(const BlockDevice& device);

// The Linux probe: /sys/dev/block for the kind of disk, QStorageInfo for the
// names and free space. `sysRoot` is "/sys" but for tests.
class SystemVolumeProbe final : public VolumeProbe {
  public:
    explicit SystemVolumeProbe(QString sysRoot = QStringLiteral("/sys"));

    std::optional<uint64_t> volumeID(const QString& path) const override;
    std::optional<QString> removableName(const QString& path) const override;
    std::optional<int64_t> available(const QString& path) const override;

    std::optional<BlockDevice> blockDevice(uint64_t deviceID) const;

  private:
    QString sysRoot_;
};

} // namespace vexa::app
