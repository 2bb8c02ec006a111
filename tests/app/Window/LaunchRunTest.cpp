// The editor binary run through its launch options, as a script runs it: a
// temporary home each, stdout read line by line.
#include "EditorProcess.h"
#include "support/CameraClip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vexa::test::EditorRun;
using vexa::test::runEditor;

// The relative name lands in the temporary home, and the printed line gives it as an absolute
// path. 1280x760 is the size of a window that no option has sized.
TEST(LaunchRun, SnapshotWithQuitWritesThePictureAndPrintsOneLine) {
    QTemporaryDir home;
    const EditorRun run = runEditor(home, {"--snapshot", "shot.png", "--snapshot-delay", "0", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    const QString path = QDir(home.path()).absoluteFilePath("shot.png");
    ASSERT_EQ(run.lines, QStringList{"snapshot: wrote " + path + " 1280x760"}) << run.errors.toStdString();
    const QImage picture(path);
    EXPECT_EQ(picture.size(), QSize(1280, 760));
}

TEST(LaunchRun, MainThreadReportComesOnQuit) {
    QTemporaryDir home;
    const EditorRun run = runEditor(
        home, {"--report-main-thread", "--snapshot", "shot.png", "--snapshot-delay", "0.5", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    // Stops here on any other count, since the report is read from the second line, after the
    // snapshot's.
    ASSERT_EQ(run.lines.size(), 2) << run.lines.join('|').toStdString();
    EXPECT_TRUE(QRegularExpression("^MAIN THREAD longest block=[0-9]+ ms, to first paint=[0-9]+ ms$")
                    .match(run.lines[1])
                    .hasMatch())
        << run.lines[1].toStdString();
}

TEST(LaunchRun, WindowSizeOptionSizesTheSnapshot) {
    QTemporaryDir home;
    const EditorRun run =
        runEditor(home, {"--window-size", "1920x1080", "--snapshot=big.png", "--snapshot-delay=0", "--quit"});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.lines.size(), 1);
    // The leading space makes the width match whole, so a longer number ending in 1920 would not
    // pass.
    EXPECT_TRUE(run.lines.front().endsWith(" 1920x1080")) << run.lines.front().toStdString();
    EXPECT_EQ(QImage(home.filePath("big.png")).size(), QSize(1920, 1080));
}

// A name holding "%2" or "%1" would be altered if it were put into the message before a later
// QString::arg call, which fills such marks. The expected line is joined with plus signs, so
// nothing in it is replaced.
TEST(LaunchRun, SnapshotLineKeepsPercentSignsOfTheFileName) {
    QTemporaryDir home;
    const EditorRun run = runEditor(home, {"--snapshot", "a%2b%1.png", "--snapshot-delay", "0", "--quit"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.lines, QStringList{"snapshot: wrote " + home.filePath("a%2b%1.png") + " 1280x760"});
}

TEST(LaunchRun, UnwritableSnapshotReportsOnStandardErrorOnly) {
    QTemporaryDir home;
    const EditorRun run =
        runEditor(home, {"--snapshot", "missing/folder/shot.png", "--snapshot-delay", "0", "--quit"});
    ASSERT_TRUE(run.finished);
    // A snapshot that can't be written still ends the run with exit code 0; a script has to look
    // at standard error to notice.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.lines.isEmpty()) << run.lines.join('|').toStdString();
    EXPECT_TRUE(run.errors.contains("snapshot: could not write")) << run.errors.toStdString();
}

// In the other tests --quit comes with --snapshot, and it is after the picture that the editor
// ends. Alone it ends nothing, so the run is expected not to finish.
TEST(LaunchRun, QuitWithoutSnapshotKeepsRunning) {
    QTemporaryDir home;
    const EditorRun run = runEditor(home, {"--quit"}, 1500);
    EXPECT_FALSE(run.finished);
    EXPECT_TRUE(run.lines.isEmpty());
}

TEST(LaunchRun, ReportsComeInTheStepOrderWhateverTheCommandLine) {
    // --dump-rides stands after --snapshot and --quit on the command line, yet its line comes
    // first. The widgets are those in place once --sport is applied, listed by name in
    // alphabetical order, and "nan" is no number, so ftp stays at 0.0. --save-as adds no line of
    // its own.
    QTemporaryDir home;
    const EditorRun run =
        runEditor(home, {"--snapshot", "shot.png", "--snapshot-delay", "0", "--quit", "--save-as",
                         "copy.json", "--dump-rides", "--ftp", "nan", "--sport", "cycling"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    const QString path = QDir(home.path()).absoluteFilePath("shot.png");
    EXPECT_EQ(run.lines,
              (QStringList{"WIDGETS [\"cadence\", \"elevation\", \"gap\", \"gradient\", \"heartRate\", "
                           "\"label\", \"map\", \"odometer\", \"power\", \"speedometer\", \"timer\"] "
                           "ftp=0.0",
                           "snapshot: wrote " + path + " 1280x760"}))
        << run.errors.toStdString();
    // Saving is silent on success, so the file itself is the proof: it must exist in the home and
    // open with a JSON object.
    QFile copy(home.filePath("copy.json"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().trimmed().startsWith('{'));
}

TEST(LaunchRun, AFailedSaveAsIsReportedOnStandardErrorOnly) {
    QTemporaryDir home;
    const EditorRun run = runEditor(home, {"--save-as", "no/such/folder/copy.json", "--snapshot", "shot.png",
                                           "--snapshot-delay", "0", "--quit"});
    ASSERT_TRUE(run.finished);
    // One line leaves room for the snapshot's report and none for the save's, and shows that the
    // launch went on after the failure.
    EXPECT_EQ(run.lines.size(), 1);
    EXPECT_TRUE(run.errors.contains("save-as: ")) << run.errors.toStdString();
}

// A line break in a file name would otherwise split the report, and the rest of the name would
// read as a second ride. Three lines are expected in all: the ride, the widgets and the snapshot.
TEST(LaunchRun, ImportedRidesAreReportedOnOneLineEachWhateverTheirNames) {
    QTemporaryDir home;
    vexa::test::CameraClipOptions clip;
    clip.duration = 2;
    clip.width = 160;
    clip.height = 90;
    const std::filesystem::path written =
        vexa::test::writeCameraClip(home.path().toStdString(), clip).front();
    // The name holds a newline followed by text that looks like a report line, and a carriage
    // return before the extension. Each becomes a space, so "forged" is followed by two spaces in
    // the report: one from the carriage return, one that separates the fields.
    const std::filesystem::path crafted = written.parent_path() / "Evening\nRIDE forged\r.MP4";
    std::filesystem::rename(written, crafted);
    const EditorRun reported =
        runEditor(home, {"--import", QString::fromStdString(crafted.string()), "--dump-rides", "--snapshot",
                         "shot.png", "--snapshot-delay", "0", "--quit"});
    ASSERT_TRUE(reported.finished);
    ASSERT_EQ(reported.lines.size(), 3) << reported.lines.join('|').toStdString();
    // The camera's motion lanes may or may not have been read by then.
    EXPECT_TRUE(reported.lines[0].startsWith("RIDE Evening RIDE forged  activity=none offset=0.0 motion=["))
        << reported.lines[0].toStdString();
    EXPECT_TRUE(reported.lines[0].endsWith("] metrics=[]")) << reported.lines[0].toStdString();
    EXPECT_TRUE(reported.lines[1].startsWith("WIDGETS ["));
}

TEST(LaunchRun, NewProjectsAreSavedUnderTheirCleanNameAndNeverReplaceOne) {
    QTemporaryDir home;
    const QString projects = home.filePath("Videos/Vexa Editor");
    const QStringList quitAtOnce = {"--snapshot", "shot.png", "--snapshot-delay", "0", "--quit"};
    // The slash and the colon each turn into a dash, so "a/b:c" names both the folder and the file
    // "a-b-c".
    ASSERT_TRUE(runEditor(home, QStringList{"--new-project", "a/b:c"} + quitAtOnce).finished);
    QFile first(projects + "/a-b-c/a-b-c.json");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray saved = first.readAll();
    EXPECT_TRUE(saved.startsWith("{\n")) << saved.left(40).toStdString(); // pretty JSON

    // With its outer spaces trimmed this is the same name again, so the new project gets " 2"
    // after it, in folder and file alike.
    ASSERT_TRUE(runEditor(home, QStringList{"--new-project", " a/b:c "} + quitAtOnce).finished);
    EXPECT_TRUE(QFile::exists(projects + "/a-b-c 2/a-b-c 2.json"));
    // The first readAll left the position at the end of the file; without going back, the second
    // would return nothing and the comparison would fail.
    first.seek(0);
    EXPECT_EQ(first.readAll(), saved);

    // An empty name is accepted and becomes "Untitled".
    ASSERT_TRUE(runEditor(home, QStringList{"--new-project="} + quitAtOnce).finished);
    EXPECT_TRUE(QFile::exists(projects + "/Untitled/Untitled.json"));
}

TEST(LaunchRun, OpenOfADeviceFailsAtOnceAndSaveAsWritesTheDocument) {
    QTemporaryDir home;
    // A read of the device would never end: the run would not finish.
    const EditorRun run = runEditor(home, {"--open", "/dev/zero", "--save-as", "copy.json", "--snapshot",
                                           "shot.png", "--snapshot-delay", "0", "--quit"});
    ASSERT_TRUE(run.finished);
    // The failed open adds nothing to standard output and does not stop the later steps: the copy
    // is still written.
    EXPECT_EQ(run.lines.size(), 1);
    EXPECT_TRUE(QFile::exists(home.filePath("copy.json")));
}

// A project that fails to open leaves no view built that set the icon theme up:
// the workspaces shown next still draw every symbol, none falls back to a
// drawing that does not ship.
TEST(LaunchRun, AProjectThatFailsToOpenLeavesTheSymbolsDrawn) {
    struct Broken {
        const char* name;
        QByteArray text; // empty: a folder of that name
    };
    const Broken cases[] = {
        {"bad-json.json", "{\"version\": 1, \"rides\": ["},
        {"folder.json", {}},
        {"truncated.json", "{\n  \"activities\": [],\n  \"compare\": {\n    \"a\": 0,\n    \"layout\""},
    };
    // Each case gets a home of its own, so nothing that one run leaves there reaches the next.
    for (const Broken& broken : cases) {
        QTemporaryDir home;
        if (broken.text.isEmpty()) {
            ASSERT_TRUE(QDir(home.path()).mkdir(broken.name));
        } else {
            // The file lives only in this block, so it is closed, and its text flushed to disk,
            // before the editor starts and reads it.
            QFile file(home.filePath(broken.name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(broken.text);
        }
        // --publish brings up a workspace after the failed open, which makes the editor draw
        // symbols with no project loaded.
        const EditorRun run = runEditor(home, {"--open", broken.name, "--publish", "--snapshot", "shot.png",
                                               "--snapshot-delay", "0", "--quit"});
        ASSERT_TRUE(run.finished) << broken.name;
        EXPECT_EQ(run.lines.size(), 1) << broken.name;
        // Qt logs SVG trouble under categories that start with "qt.svg", and a missing drawing
        // would be named by its ":/symbols/" path. Either one on standard error means that a
        // symbol was not drawn from what ships.
        EXPECT_FALSE(run.errors.contains("qt.svg") || run.errors.contains(":/symbols/"))
            << broken.name << ": " << run.errors.toStdString();
    }
}
