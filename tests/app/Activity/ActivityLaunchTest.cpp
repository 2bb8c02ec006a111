// The editor binary with a real camera clip and a real bike computer's file:
// "--test-place" commits a placement and reports it, "--align-data" shows the
// sheet in the snapshot.
#include "EditorProcess.h"
#include "support/Fixtures.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

QStringList importArguments() {
    return {"--new-project",
            "Place",
            "--import",
            QString::fromStdString(vexa::test::fixture("camera/karma.mp4").string()) + "," +
                QString::fromStdString(vexa::test::fixture("fit/garmin-edge-500-activity.fit").string()),
            "--select-ride",
            "karma"};
}

TEST(ActivityLaunch, TestPlaceCorrectsTheCameraClockAndReports) {
    QTemporaryDir home;
    const vexa::test::EditorRun run = vexa::test::runEditor(
        home, importArguments() + QStringList{"--test-place", "30", "--snapshot", "s.png", "--snapshot-delay",
                                              "0", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    const QStringList lines = run.lines.filter(QRegularExpression("^(RIDE|ACTIVITY) "));
    ASSERT_EQ(lines.size(), 2) << run.lines.join('\n').toStdString();
    // Placed by hand 30 s after where its clock put it: the camera's clock gains 30 s.
    EXPECT_TRUE(lines[0].startsWith("RIDE karma link=")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(" manual clock=")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(" correction=30.0 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" gps=false")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("ACTIVITY garmin-edge-500-activity shift=0.0 start="))
        << lines[1].toStdString();
}

TEST(ActivityLaunch, TestPlaceReportsTheGPSAClipTakesFromTheActivity) {
    // The clip's clock puts it years off the ride; placed 100 s into the ride
    // it takes the bike computer's positions, and the report waits for them.
    QTemporaryDir home;
    const vexa::test::EditorRun run = vexa::test::runEditor(
        home, importArguments() + QStringList{"--test-place=-175501555", "--snapshot", "s.png",
                                              "--snapshot-delay", "0", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    const QStringList lines = run.lines.filter(QRegularExpression("^RIDE "));
    ASSERT_EQ(lines.size(), 1) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("RIDE karma link=100.0 manual clock=100.0 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" gps=true")) << lines[0].toStdString();
}

TEST(ActivityLaunch, AWordThatIsNoNumberCommitsNothingButStillReports) {
    QTemporaryDir home;
    const vexa::test::EditorRun run = vexa::test::runEditor(
        home, importArguments() + QStringList{"--test-place", "soon", "--snapshot", "s.png",
                                              "--snapshot-delay", "0", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    const QStringList lines = run.lines.filter(QRegularExpression("^(RIDE|ACTIVITY) "));
    ASSERT_EQ(lines.size(), 2) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("RIDE karma link=none correction=0.0 ")) << lines[0].toStdString();
}

TEST(ActivityLaunch, AlignDataShowsTheSheetInTheSnapshot) {
    QTemporaryDir home;
    const vexa::test::EditorRun run =
        vexa::test::runEditor(home, importArguments() + QStringList{"--align-data", "--snapshot", "a.png",
                                                                    "--snapshot-delay", "3", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    const QImage withSheet(home.filePath("a.png"));
    ASSERT_FALSE(withSheet.isNull());
    const vexa::test::EditorRun plain = vexa::test::runEditor(
        home, importArguments() + QStringList{"--snapshot", "b.png", "--snapshot-delay", "3", "--quit"});
    ASSERT_TRUE(plain.finished);
    // The sheet covers the middle of the window's top half.
    const QPoint middle(640, 300);
    EXPECT_NE(withSheet.pixel(middle), QImage(home.filePath("b.png")).pixel(middle));
}

} // namespace
} // namespace vexa::app
