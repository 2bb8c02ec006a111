/*
 * Checks where a media file is said to lie, how paths, counts, sizes and dates are worded, and how
 * a disk is judged removable. The location cases ask a table of volumes held in memory, while the
 * device number case builds a small sysfs tree in a temporary folder. The wording cases change the
 * process-wide default locale and end by setting it to C, so that later tests don't inherit
 * another one.
 */
#include "app/Files/FileLocation.h"

#include "FakeVolumeProbe.h"
#include "app/Files/FileText.h"
#include "app/support/QtPrinting.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

using namespace vexa::app;

TEST(FileLocation, InProjectOnACardOrInAFolder) {
    FakeVolumeProbe probe;
    // The longest listed folder that holds a path wins, so files below this one get the card and
    // the others fall to "/".
    probe.volumes.insert(QStringLiteral("/media/u/GOPRO"), {7, QStringLiteral("GOPRO"), 0});
    const QString home = QDir::homePath();
    const QString project = home + QStringLiteral("/Videos/Trip");
    EXPECT_EQ(fileLocation(project + QStringLiteral("/media/a.mp4"), project, probe),
              (FileLocation{FileLocation::Kind::inProject, {}}));
    EXPECT_EQ(fileLocation(QStringLiteral("/media/u/GOPRO/DCIM/a.mp4"), project, probe),
              (FileLocation{FileLocation::Kind::removable, QStringLiteral("GOPRO")}));
    // "Trip 2" begins with the project's own path as text, but it is a sibling: only a whole
    // folder name may match.
    EXPECT_EQ(fileLocation(home + QStringLiteral("/Videos/Trip 2/a.mp4"), project, probe),
              (FileLocation{FileLocation::Kind::folder, QStringLiteral("~/Videos/Trip 2")}));
    // The path leaves the project and comes back: Trip/../Trip/b.mp4 is Trip/b.mp4.
    EXPECT_EQ(fileLocation(project + QStringLiteral("/../Trip/b.mp4"), project, probe).kind,
              FileLocation::Kind::inProject);
    EXPECT_EQ(fileLocation(QStringLiteral("/srv/a.mp4"), project, probe),
              (FileLocation{FileLocation::Kind::folder, QStringLiteral("/srv")}));
}

TEST(FileText, PathsCountsAndSizes) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString home = QDir::homePath();
    EXPECT_EQ(tildePath(home), QStringLiteral("~"));
    EXPECT_EQ(tildePath(home + QStringLiteral("/Videos/")), QStringLiteral("~/Videos"));
    // A sibling whose name merely begins like the home folder's gets no tilde.
    EXPECT_EQ(tildePath(home + QStringLiteral("2/x")), home + QStringLiteral("2/x"));
    EXPECT_EQ(countText(1, QStringLiteral("file")), QStringLiteral("1 file"));
    EXPECT_EQ(countText(3, QStringLiteral("file")), QStringLiteral("3 files"));
    // Units step by 1000, with one decimal below ten of a unit and none from ten up. The choice
    // follows the rounded value: 999'600 would round to 1000 kB and so becomes 1.0 MB, and
    // 9'960'000 would round to 10.0 MB and so loses its decimal.
    const std::pair<int64_t, const char*> sizes[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {800, "800 bytes"},
        {999, "999 bytes"},
        {1000, "1.0 kB"},
        {23'000, "23 kB"},
        {23'499, "23 kB"},
        {340'000, "340 kB"},
        {999'499, "999 kB"},
        {999'600, "1.0 MB"},
        {9'960'000, "10 MB"},
        {1'234'000'000, "1.2 GB"},
        {2'100'000'000, "2.1 GB"},
        {INT64_MAX, "9.2 EB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(byteCountText(bytes), QString::fromUtf8(text)) << bytes;
    EXPECT_EQ(dateText(QDate(2026, 3, 3)), QStringLiteral("Mar 3, 2026"));
    // The current time is passed in, so the result doesn't depend on the clock: the same day shows
    // the time alone, an earlier day its date too.
    const QDateTime now(QDate(2026, 3, 3), QTime(18, 0));
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2026, 3, 3), QTime(9, 5)), now), QStringLiteral("9:05 AM"));
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2026, 3, 2), QTime(9, 5)), now),
              QStringLiteral("Mar 2, 2026, 9:05 AM"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2026, 3, 3), QTime(9, 5, 42)), now), QStringLiteral("09:05"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(shortTimeText(QTime(9, 5, 42)), QStringLiteral("09:05"));
    QLocale::setDefault(QLocale::c());
}

// The kernel's flag is false for the USB disk and the card, so the bus in their path has to
// decide. The optical drive sr0 is the reverse: it sits on an internal ATA bus and counts by its
// flag alone.
TEST(VolumeProbe, DisksOnCardAndExternalBusesCountAsRemovable) {
    const struct {
        const char* sysPath;
        bool flag;
        bool removable;
    } cases[] = {
        {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1",
         false, true},
        {"/sys/devices/pci0000:00/0000:00:1c.0/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0/mmcblk0p1", false, true},
        {"/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2", false, false},
        {"/sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1/nvme0n1p2", false, false},
        {"/sys/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isRemovableDevice({QString::fromLatin1(c.sysPath), c.flag}), c.removable) << c.sysPath;
}

TEST(VolumeProbe, ReadsTheDiskBehindADeviceNumber) {
    QTemporaryDir sys;
    const QString disk = sys.filePath(QStringLiteral("devices/platform/usb1/1-1/block/sdb"));
    QDir().mkpath(disk + QStringLiteral("/sdb1"));
    QFile partition(disk + QStringLiteral("/sdb1/partition"));
    ASSERT_TRUE(partition.open(QIODevice::WriteOnly));
    QFile removable(disk + QStringLiteral("/removable"));
    ASSERT_TRUE(removable.open(QIODevice::WriteOnly));
    removable.write("0\n");
    removable.close();
    QDir().mkpath(sys.filePath(QStringLiteral("dev/block")));
    // The device number leads to the partition, but the removable file lies one folder up, at the
    // whole disk.
    ASSERT_TRUE(QFile::link(disk + QStringLiteral("/sdb1"), sys.filePath(QStringLiteral("dev/block/8:17"))));

    const SystemVolumeProbe probe(sys.path());
    const auto device = probe.blockDevice(makedev(8, 17));
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->removableFlag);
    // The flag was written as 0, so this answer comes from usb1 in the path.
    EXPECT_TRUE(isRemovableDevice(*device));
    EXPECT_FALSE(probe.blockDevice(makedev(0, 42)));
    // This machine's own temporary folder is no card.
    EXPECT_FALSE(VolumeProbe::system().removableName(sys.path()));
    // The folder doesn't exist yet; its free space must be told all the same.
    EXPECT_TRUE(VolumeProbe::system().available(sys.filePath(QStringLiteral("not/yet"))));
}
