/*
 * Checks how AppSettings cleans file names, keeps the list of recent projects and finds project
 * files in a folder. Each fixture test gets a temporary folder that holds both its projects and
 * its settings file, with file ages set by hand so that the order is known. Where storage matters,
 * a test builds another AppSettings or UserDefaults on the same path and reads the list back
 * through that.
 */
#include "app/Core/RecentProjects.h"

#include "app/Core/AppSettings.h"
#include "app/support/QtPrinting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

struct RecentFixture : testing::Test {
    QTemporaryDir dir;
    // Nothing here creates the config folder, so a test starts without a settings file.
    QString settingsFile() const { return dir.filePath(QStringLiteral("config/settings.json")); }

    // A file at `relative` whose modification time is `age` seconds in the past.
    QString touch(const QString& relative, int age = 0) {
        const QString path = dir.filePath(relative);
        // QFile does not create missing folders, so the parent has to be there before the open.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
        // Written out before the time is set, since a later write would move the modification time
        // back to now.
        file.flush();
        file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
        return path;
    }
};

} // namespace

// Slashes and colons become dashes, control characters go and outer blanks are trimmed. A name
// that is then empty or starts with a dot becomes Untitled: "\x01 .x" shows its dot only after the
// first two steps. The explicit length of 12 carries the text past its embedded null.
TEST(SafeName, CleansWhatCannotBeAFileName) {
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {QStringLiteral("My/Ride: Day 1"), QStringLiteral("My-Ride- Day 1")},
        {QStringLiteral("  Alps: day 1/2  "), QStringLiteral("Alps- day 1-2")},
        {QStringLiteral("\n Trip \t"), QStringLiteral("Trip")},
        {QStringLiteral("  .hidden"), QStringLiteral("Untitled")},
        {QStringLiteral(".."), QStringLiteral("Untitled")},
        {QStringLiteral("   "), QStringLiteral("Untitled")},
        {QString(), QStringLiteral("Untitled")},
        {QString::fromUtf8("Nul\0Bell\aEnd", 12), QStringLiteral("NulBellEnd")},
        {QStringLiteral("\x01 .x"), QStringLiteral("Untitled")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppSettings::safeName(c.name), c.safe) << c.name.toStdString();

    // The limit counts bytes, not characters: 300 of these letters take 600 bytes in UTF-8. With
    // five bytes kept free, at most 250 remain, which is 125 letters.
    const QString longName = AppSettings::safeName(QString(300, QChar(0x00E9)));
    EXPECT_LE(longName.toUtf8().size() + 5, 255);
    EXPECT_FALSE(longName.isEmpty());
}

TEST_F(RecentFixture, NotingMovesToTheFrontOnceAndDropsMissingFiles) {
    AppSettings settings(settingsFile());
    const QString a = touch(QStringLiteral("A/A.json")), b = touch(QStringLiteral("B/B.json"));
    const QString c = touch(QStringLiteral("C/C.json"));
    settings.noteRecent(a);
    settings.noteRecent(b);
    settings.noteRecent(c);
    // Another spelling of the same file: it replaces the earlier entry and is kept as written.
    const QString dottedA = dir.filePath(QStringLiteral("A/../A/./A.json"));
    settings.noteRecent(dottedA);
    EXPECT_EQ(settings.recentProjects(), (QStringList{dottedA, c, b}));

    QFile::remove(b);
    QFile::remove(c);
    // Asking for the existing files only filters: the stored list still has three entries. It is
    // the next noteRecent that drops B and C, while the path being noted stays in front even
    // though no such file exists.
    EXPECT_EQ(settings.existingRecents(), QStringList{dottedA});
    EXPECT_EQ(settings.recentProjects().size(), 3);
    const QString missing = dir.filePath(QStringLiteral("Nowhere.json"));
    settings.noteRecent(missing);
    EXPECT_EQ(settings.recentProjects(), (QStringList{missing, dottedA}));
}

TEST_F(RecentFixture, TheListKeepsTenAndSurvivesARestart) {
    {
        AppSettings settings(settingsFile());
        // Eleven files, P0 to P10, go into a list of ten, so P0, the oldest, falls out and P1 is
        // last.
        for (int i = 0; i < 11; ++i)
            settings.noteRecent(touch(QStringLiteral("P%1.json").arg(i)));
        ASSERT_EQ(settings.recentProjects().size(), 10);
        EXPECT_EQ(settings.recentProjects().front(), dir.filePath(QStringLiteral("P10.json")));
        EXPECT_EQ(settings.recentProjects().back(), dir.filePath(QStringLiteral("P1.json")));
    }
    // The first settings object is gone by now without an explicit flush, so the list has to be
    // stored by the time it is destroyed.
    AppSettings reread(settingsFile());
    EXPECT_EQ(reread.recentProjects().size(), 10);
    reread.setRecentProjects({});
    ASSERT_TRUE(reread.flush());
    AppSettings cleared(settingsFile());
    EXPECT_TRUE(cleared.recentProjects().empty());
}

TEST_F(RecentFixture, StoredBookmarksWinAndShortOrForeignArraysFallBackToPaths) {
    const QString moved = touch(QStringLiteral("Moved/Trip.json"));
    const QString plain = touch(QStringLiteral("Plain.json"));
    UserDefaults defaults(settingsFile());
    // Paths and bookmarks pair up by position. The first bookmark beats its old path, the empty
    // second one leaves the path in force, and the third path has no bookmark at all.
    defaults.set("recentProjectPaths", {"/old/place/Trip.json", plain.toStdString(), "/x/Third.json"});
    defaults.set("recentProjectBookmarks",
                 {UserDefaults::dataValue(Bookmark::make(moved.toStdString())), ""});
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(AppSettings(settingsFile()).recentProjects(),
              (QStringList{moved, plain, QStringLiteral("/x/Third.json")}));

    // One entry that is not a string discards the whole bookmark array, so even the valid first
    // bookmark no longer counts and the old path returns.
    defaults.set("recentProjectBookmarks",
                 {UserDefaults::dataValue(Bookmark::make(moved.toStdString())), 42});
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(AppSettings(settingsFile()).recentProjects(),
              (QStringList{QStringLiteral("/old/place/Trip.json"), plain, QStringLiteral("/x/Third.json")}));
}

TEST_F(RecentFixture, AFirstRunSeedsTheListFromTheProjectsFolder) {
    const QString projects = dir.filePath(QStringLiteral("Projects"));
    const QString older = touch(QStringLiteral("Projects/Trip/Trip.json"), 60);
    const QString newer = touch(QStringLiteral("Projects/Ride.JSON"), 10);
    UserDefaults(settingsFile()).set("projectsFolderPath", projects.toStdString());
    AppSettings settings(settingsFile());
    // Seeded newest first: ten seconds old comes before sixty. The extension matches in either
    // case.
    EXPECT_EQ(settings.recentProjects(), (QStringList{newer, older}));
    ASSERT_TRUE(settings.flush());
    // The seeded list is written out as well, so the next start finds a stored one.
    EXPECT_TRUE(UserDefaults(settingsFile()).value("recentProjectPaths")->is_array());
}

TEST_F(RecentFixture, ProjectFilesListsProjectsNewestFirst) {
    const QString root = dir.filePath(QStringLiteral("Projects"));
    // A project in a subfolder counts when it bears the folder's name, as Trip/Trip.json does and
    // Other/Notes.json does not. Hidden files and other extensions are passed over.
    const QString trip = touch(QStringLiteral("Projects/Trip/Trip.json"), 100);
    touch(QStringLiteral("Projects/Other/Notes.json"), 5);
    touch(QStringLiteral("Projects/.hidden.json"), 1);
    touch(QStringLiteral("Projects/clip.mp4"), 1);
    const QString library = touch(QStringLiteral("Projects/Publish Library.json"), 50);
    const QString ride = touch(QStringLiteral("Projects/Ride.JSON"), 20);
    EXPECT_EQ(AppSettings::projectFiles(root), (QStringList{ride, library, trip}));

    // Twelve more files, 30 to 41 seconds old, make fifteen candidates for ten places. Ride.JSON
    // at 20 seconds stays first and N0 at 30 follows.
    for (int i = 0; i < 12; ++i)
        touch(QStringLiteral("Projects/N%1.json").arg(i), 30 + i);
    const QStringList ten = AppSettings::projectFiles(root);
    ASSERT_EQ(ten.size(), 10);
    EXPECT_EQ(ten[0], ride);
    EXPECT_EQ(ten[1], dir.filePath(QStringLiteral("Projects/N0.json")));

    EXPECT_TRUE(AppSettings::projectFiles(dir.filePath(QStringLiteral("Missing"))).isEmpty());
}
