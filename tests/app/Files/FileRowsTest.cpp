/*
 * Checks the texts and actions of file rows and the recent projects menu, using real files of
 * known size in temporary folders. File actions go to a recording desktop put in place for the
 * test, and a chosen project is seen through the shared notification center's signal. The tests
 * that compare sizes use the locale fixture, because number formats follow the default locale.
 */
#include "app/Files/FileRows.h"

#include "Core/TextCap.h"
#include "FakeDesktop.h"
#include "MenuTitles.h"
#include "app/Core/AppSettings.h"
#include "app/Core/Notifications.h"
#include "app/Core/RecentProjects.h"
#include "app/Files/RecentProjectsMenu.h"
#include "app/support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

// Makes the folders on the way and fills the file with `size` bytes. The file closes on return, so
// its full size is on disk when the caller looks, and the path comes back so that calls can be
// used inside expressions.
QString write(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    return path;
}

// TearDown runs even after a failed ASSERT has left the test early, so the C locale comes back
// either way.
struct EnglishLocale : testing::Test {
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(EnglishLocale, MediaDetailsTellSizeAndPlace) {
    // A size of 0 is worded as missing, not as "0 bytes", and the place is still told.
    const struct {
        int64_t size;
        FileLocation location;
        QString detail;
    } cases[] = {
        {800, {FileLocation::Kind::inProject, {}}, QStringLiteral("800 bytes · In project")},
        {2'100'000'000,
         {FileLocation::Kind::removable, QStringLiteral("GOPRO")},
         QStringLiteral("2.1 GB · On “GOPRO”")},
        {0, {FileLocation::Kind::folder, QStringLiteral("~/Videos")}, QStringLiteral("missing · ~/Videos")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mediaDetail(c.size, c.location), c.detail);
}

TEST_F(EnglishLocale, RowsShowTheirFilesAndOfferTheirActions) {
    QTemporaryDir dir;
    const QString clip = write(dir.filePath(QStringLiteral("media/GX010042.MP4")), 800);
    // The place is fixed here, so only the file's size can change the row's text.
    FileRow row(clip, QStringLiteral("film"), [&](const QString&) {
        return FileLocation{FileLocation::Kind::inProject, {}};
    });
    EXPECT_EQ(row.detailText(), QStringLiteral("800 bytes · In project"));
    EXPECT_EQ(row.toolTip(), clip);
    QFile::remove(clip);
    // The row has to look at the disk again to notice that its file has gone.
    row.refresh();
    EXPECT_EQ(row.detailText(), QStringLiteral("missing · In project"));

    const QString movie = write(dir.filePath(QStringLiteral("exports/Trip.mp4")), 1200);
    ExportRow exportRow(movie);
    // The test doesn't fix what follows the separator, so it only checks that something does.
    EXPECT_TRUE(exportRow.detailText().startsWith(QStringLiteral("1.2 kB · ")));
    EXPECT_GT(exportRow.detailText().size(), QStringLiteral("1.2 kB · ").size());
    EXPECT_EQ(ExportRow::symbolFor(QStringLiteral("/e/Poster.PNG")), QStringLiteral("photo"));
    // Only the PNG, in whatever case, gets the photo symbol here; a .jpg gets the film one.
    EXPECT_EQ(ExportRow::symbolFor(QStringLiteral("/e/Poster.jpg")), QStringLiteral("film"));
    // Unlike a media row, an export that is gone shows 0 bytes and nothing after the separator.
    EXPECT_EQ(ExportRow(dir.filePath(QStringLiteral("gone.mp4"))).detailText(), QStringLiteral("0 bytes · "));

    FakeDesktop desktop;
    Desktop::Override use(desktop);
    QTest::mouseDClick(&exportRow, Qt::LeftButton);
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("open ") + movie});

    QMenu media, exported;
    // The last argument decides whether Open is offered. The clip was removed above, and its menu
    // is the same without it.
    addFileActions(media, clip, false);
    addFileActions(exported, movie, true);
    EXPECT_EQ(vexa::test::menuTitles(media),
              (QStringList{QStringLiteral("Show in File Manager"), QStringLiteral("Share…")}));
    EXPECT_EQ(vexa::test::menuTitles(exported),
              (QStringList{QStringLiteral("Open"), QStringLiteral("Show in File Manager"),
                           QStringLiteral("Share…")}));
    // Drops the double click's entry, so the list below holds the menu's calls alone.
    desktop.calls.clear();
    exported.actions()[1]->trigger();
    QMenu* share = exported.actions()[2]->menu();
    ASSERT_TRUE(share);
    EXPECT_EQ(vexa::test::menuTitles(*share),
              (QStringList{QStringLiteral("Copy File"), QStringLiteral("Copy Path")}));
    share->actions()[1]->trigger();
    EXPECT_EQ(desktop.calls,
              (QStringList{QStringLiteral("show ") + movie, QStringLiteral("copy path ") + movie}));
}

TEST(RecentProjectsMenu, SameNamesAreToldApartByTheirPlace) {
    const QString home = QDir::homePath();
    // This project sits in a folder of its own name, so its title tells the folder above that one;
    // the loose file's title tells the folder it lies in.
    const QString own = home + QStringLiteral("/Videos/Vexa Editor/Alps/Alps.json");
    const QString loose = home + QStringLiteral("/Desktop/Alps.json");
    const QString unique = QStringLiteral("/srv/Trip/Trip.json");
    const QStringList recents{own, loose, unique};
    EXPECT_EQ(recentProjectTitle(own, recents), QStringLiteral("Alps — ~/Videos/Vexa Editor"));
    EXPECT_EQ(recentProjectTitle(loose, recents), QStringLiteral("Alps — ~/Desktop"));
    EXPECT_EQ(recentProjectTitle(unique, recents), QStringLiteral("Trip"));
}

// Projects named at the longest a file name takes, in folders as long, and
// telling each other apart by those: the menu stays narrower than a screen.
TEST(RecentProjectsMenu, TheLongestNamesFitAScreen) {
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("settings.json")));
    // W is among the widest letters, which makes this close to the widest name of its length.
    const QString stem(qsizetype(vexa::longestFileStem), QLatin1Char('W'));
    QStringList recents;
    // The stems are all equal and only the leading digits of the folders differ, so each title
    // needs its place as well.
    for (int i = 0; i < recentProjectsLimit; ++i)
        recents << write(
            dir.filePath(QString::number(i) + stem + QStringLiteral("/") + stem + QStringLiteral(".json")),
            2);
    settings.setRecentProjects(recents);

    RecentProjectsMenu menu(settings);
    // The two extra entries are the separator and Clear Menu.
    ASSERT_EQ(menu.actions().size(), recentProjectsLimit + 2);
    EXPECT_LT(menu.sizeHint().width(), 800);
}

TEST(RecentProjectsMenu, ListsExistingProjectsPostsTheChoiceAndClears) {
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("settings.json")));
    const QString trip = write(dir.filePath(QStringLiteral("Trip/Trip.json")), 2);
    // Never created, so the menu must leave it out although the settings list it.
    const QString gone = dir.filePath(QStringLiteral("Gone/Gone.json"));
    settings.setRecentProjects({trip, gone});

    RecentProjectsMenu menu(settings);
    EXPECT_EQ(vexa::test::menuTitles(menu),
              (QStringList{QStringLiteral("Trip"), QStringLiteral("—"), QStringLiteral("Clear Menu")}));
    // The spy has to exist before the trigger, as it records only signals sent after it was made.
    QSignalSpy posted(&NotificationCenter::shared(), &NotificationCenter::posted);
    menu.actions()[0]->trigger();
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted[0][0].value<Notification>(), Notification::openRecentProject);
    EXPECT_EQ(posted[0][1].toString(), trip);

    menu.actions()[2]->trigger();
    EXPECT_TRUE(settings.recentProjects().isEmpty());
    // Reads the emptied list again: the separator goes with the last project, and Clear Menu stays
    // but is disabled.
    menu.rebuild();
    EXPECT_EQ(vexa::test::menuTitles(menu), QStringList{QStringLiteral("Clear Menu")});
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
}
