// The editor and the fixture tool asked for their usage: each prints it and
// ends, doing nothing else.
#include "EditorProcess.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vexa::test::RunningProgram;

TEST(UsageRun, HelpPrintsTheUsageAndExits) {
    struct Case {
        QString program;
        QString firstLine;
    };
    for (const Case& c : {Case{vexa::test::editorProgram(), "usage: vexa-editor [options]"},
                          Case{VEXA_MAKE_CAMERA_CLIP_PATH, "usage: make_camera_clip <folder> "}}) {
        QTemporaryDir home;
        RunningProgram program(c.program, {"--help"}, {"HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen"},
                               home.path());
        ASSERT_TRUE(program.started()) << c.program.toStdString();
        EXPECT_EQ(program.waitForExit(20000), 0) << c.program.toStdString();
        EXPECT_TRUE(QString::fromUtf8(program.output()).startsWith(c.firstLine))
            << program.output().toStdString();
        EXPECT_EQ(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList())
            << c.program.toStdString() << " left files behind";
    }
}

// The folder comes first: an option in its place is a slip, not a folder to fill.
TEST(UsageRun, CameraClipToolWithAnOptionForItsFolderFails) {
    QTemporaryDir home;
    RunningProgram program(VEXA_MAKE_CAMERA_CLIP_PATH, {"--no-video"}, {}, home.path());
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.waitForExit(20000), 2);
    EXPECT_TRUE(program.errors().startsWith("usage: make_camera_clip")) << program.errors().toStdString();
    EXPECT_EQ(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}
