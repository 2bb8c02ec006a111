// The editor binary creating, filling, copying and saving a project through
// its launch options, then the files it left on disk.
#include "EditorProcess.h"
#include "support/CameraClip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vexa::test::EditorRun;
using vexa::test::runEditor;

// Runs the editor once with all the options together, then judges it by its exit code and the
// files it left. The project is looked up by name, and its text shows which media it points at.
TEST(LaunchFiles, NewProjectImportCopyMediaAndSaveAsLeaveAProjectWithItsMedia) {
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("card/DCIM")));
    vexa::test::CameraClipOptions options;
    // Three seconds in chapters of one second give three files, the count asserted below before
    // chapters[1] is used.
    options.duration = 3;
    options.chapterDuration = 1;
    options.width = 64;
    options.height = 48;
    const auto chapters =
        vexa::test::writeCameraClip(home.filePath(QStringLiteral("card/DCIM")).toStdString(), options);
    ASSERT_EQ(chapters.size(), 3u);

    // The editor inherits this process's environment: its Videos folder goes in the run's home.
    const QByteArray videos = qgetenv("XDG_VIDEOS_DIR");
    qputenv("XDG_VIDEOS_DIR", home.filePath(QStringLiteral("Videos")).toUtf8());
    // The name tests the cleaning: the outer spaces go, and ':' and '/' become '-', which gives
    // "Alps- day 1-2". Only the second chapter is imported, yet all three are expected among the
    // copies.
    const EditorRun run = runEditor(home,
                                    {"--new-project", "  Alps: day 1/2  ", "--import",
                                     QString::fromStdString(chapters[1].string()), "--copy-media",
                                     "--save-as", home.filePath(QStringLiteral("out.json")), "--snapshot",
                                     "shot.png", "--snapshot-delay", "0", "--quit"},
                                    120000);
    // Put back before the assertions, as a failing ASSERT would leave the test with the changed
    // folder.
    qputenv("XDG_VIDEOS_DIR", videos);
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();

    QString project;
    // Searches the whole home, so the test does not depend on where projects go. The --save-as
    // copy is named out.json and does not match.
    QDirIterator found(home.path(), {QStringLiteral("Alps- day 1-2.json")}, QDir::Files,
                       QDirIterator::Subdirectories);
    if (found.hasNext()) project = found.next();
    ASSERT_FALSE(project.isEmpty()) << run.errors.toStdString();
    EXPECT_EQ(QFileInfo(project).dir().dirName(), QStringLiteral("Alps- day 1-2"));
    const QString media = QFileInfo(project).absolutePath() + QStringLiteral("/media/");
    for (const char* name : {"GX010001.MP4", "GX020001.MP4", "GX030001.MP4"})
        EXPECT_TRUE(QFileInfo::exists(media + QLatin1String(name))) << name;

    // The saved project and the --save-as copy point at the copies.
    for (const QString& file : {project, home.filePath(QStringLiteral("out.json"))}) {
        QFile document(file);
        ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray text = document.readAll();
        EXPECT_TRUE(text.contains((media + QStringLiteral("GX020001.MP4")).toUtf8())) << file.toStdString();
        // No path to the card may remain, or the project would break once the card is taken out.
        EXPECT_FALSE(text.contains(home.filePath(QStringLiteral("card")).toUtf8())) << file.toStdString();
    }
}
