// The binary on two test-written camera rides of one loop, chosen as ride A and
// ride B in the Compare workspace: they line up by GPS, the comparison builds
// with both lanes and the window is written as a snapshot.
#include "EditorProcess.h"
#include "support/CameraClip.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

QString writeRide(const QTemporaryDir& home, int recording, double speed) {
    vexa::test::CameraClipOptions options;
    options.duration = 20;
    options.speed = speed;
    options.recordingNumber = recording;
    const auto files = vexa::test::writeCameraClip(home.path().toStdString(), options);
    return QString::fromStdString(files.front().string());
}

TEST(CompareLaunch, TwoRidesOfOneLoopLineUpByGPSAndBuild) {
    QTemporaryDir home;
    const QString a = writeRide(home, 1, 10);
    const QString b = writeRide(home, 2, 9);
    const vexa::test::EditorRun run = vexa::test::runEditor(
        home, {"--new-project", "Loop", "--import", a, b, "--compare-rides", "GX010001,GX010002", "--compare",
               "--report-compare", "--snapshot", "shot.png", "--snapshot-delay", "1", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(run.lines.size(), 2) << run.lines.join("\n").toStdString() << run.errors.toStdString();
    EXPECT_TRUE(run.lines[0].startsWith("COMPARE lanes=2 duration=")) << run.lines[0].toStdString();
    EXPECT_TRUE(run.lines[0].contains("status=B crosses A's start")) << run.lines[0].toStdString();
    EXPECT_TRUE(run.lines[1].startsWith("snapshot: wrote "));
    EXPECT_FALSE(QImage(home.filePath("shot.png")).isNull());
}

} // namespace
} // namespace vexa::app
