// The whole editor through its launch options: a camera clip imported, the Edit
// workspace zoomed and in Trim mode, and a snapshot of it.
#include "EditorProcess.h"
#include "support/CameraClip.h"

#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace vexa::app {
namespace {

bool yellow(QRgb pixel) {
    return qRed(pixel) > 240 && qGreen(pixel) > 185 && qGreen(pixel) < 220 && qBlue(pixel) < 40;
}

// The trim strip's yellow: its grips, runs of at least four columns as yellow
// as the most yellow one (the strip's whole height), and the rest: the frame's
// edges, the playhead, buttons and tags.
struct Yellow {
    int grips = 0;
    int rest = 0;
};

Yellow yellowOf(const QImage& shot) {
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    std::vector<int> column(image.width(), 0);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (yellow(image.pixel(x, y))) ++column[x];
    const int most = *std::max_element(column.begin(), column.end());
    Yellow found;
    for (int x = 0; x < image.width();) {
        int end = x + 1;
        if (most > 0 && column[x] * 5 >= most * 4)
            while (end < image.width() && column[end] * 5 >= most * 4)
                ++end;
        if (end - x >= 4) {
            ++found.grips;
        } else {
            for (int i = x; i < end; ++i)
                found.rest += column[i];
        }
        x = end;
    }
    return found;
}

QImage editSnapshot(const QStringList& options) {
    QTemporaryDir home;
    vexa::test::CameraClipOptions clip;
    clip.duration = 40;
    clip.width = 160;
    clip.height = 90;
    const auto files = vexa::test::writeCameraClip(home.path().toStdString(), clip);
    const vexa::test::EditorRun run = vexa::test::runEditor(
        home, QStringList{"--import", QString::fromStdString(files.front().string()), "--edit"} + options +
                  QStringList{"--snapshot", "shot.png", "--snapshot-delay", "3", "--quit"});
    EXPECT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage shot(home.filePath(QStringLiteral("shot.png")));
    EXPECT_FALSE(shot.isNull()) << run.lines.join('\n').toStdString();
    return shot;
}

TEST(EditLaunch, ImportZoomAndTrimShowTheWorkspace) {
    const QImage plain = editSnapshot({});
    const QImage shot = editSnapshot({"--zoom=20", "--trim"});
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(shot.isNull());
    const Yellow before = yellowOf(plain);
    const Yellow after = yellowOf(shot);
    // The whole 40 s clip shows both grips; zoomed to 20 s its end lies beyond the strip.
    EXPECT_EQ(before.grips, 2);
    EXPECT_EQ(after.grips, 1);
    // In Trim mode the strip's button becomes the filled yellow keep button, and the
    // clip's length shows in a yellow tag.
    EXPECT_GT(after.rest - before.rest, 1200) << before.rest << " then " << after.rest;
}

} // namespace
} // namespace vexa::app
