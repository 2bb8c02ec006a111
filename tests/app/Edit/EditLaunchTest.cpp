// The whole editor through its launch options: a camera clip imported, the Edit
// workspace zoomed and in Trim mode, and a snapshot of it.
#include "EditorProcess.h"
#include "support/CameraClip.h"

#include <QImage>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

int yellowPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 240 && c.green() > 185 && c.green() < 220 && c.blue() < 40) ++count;
        }
    }
    return count;
}

TEST(EditLaunch, ImportZoomAndTrimShowTheWorkspace) {
    QTemporaryDir home;
    vexa::test::CameraClipOptions clip;
    clip.duration = 40;
    clip.width = 160;
    clip.height = 90;
    const auto files = vexa::test::writeCameraClip(home.path().toStdString(), clip);
    const vexa::test::EditorRun run = vexa::test::runEditor(
        home, {"--import", QString::fromStdString(files.front().string()), "--edit", "--zoom=20", "--trim",
               "--snapshot", "shot.png", "--snapshot-delay", "3", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage shot(home.filePath(QStringLiteral("shot.png")));
    ASSERT_FALSE(shot.isNull()) << run.lines.join('\n').toStdString();
    // The trim strip's yellow frame, grips and, in Trim mode, its keep button.
    EXPECT_GT(yellowPixels(shot), 400);
}

} // namespace
} // namespace vexa::app
