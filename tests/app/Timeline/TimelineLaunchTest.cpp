// The binary opened on a project with a montage, in the Timeline workspace with
// widget-moving mode and a selected clip, written as a snapshot.
#include "EditorProcess.h"
#include "Render/MontageTiming.h"
#include "SampleMedia.h"
#include "app/Core/AppModel.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

struct Montage {
    QString path;
    double secondClipSeek = 0; // where "--select-clip=2" puts the playhead
};

Montage writeMontageProject(const QTemporaryDir& home) {
    AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 1);
    RideItem* ride = model.rides().front();
    ride->setClip({0, 1.5});
    model.addToTimeline(*ride, false);
    model.addToTimeline(*model.photos().front());
    model.setDefaultTransition(ClipTransition::make(TransitionKind::dissolve, 0.5));
    const QString path = home.filePath(QStringLiteral("Montage.json"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(model.makeDocument(false).encoded()));
    const MontageTiming timing(model.timelineDurations(), model.resolvedTransitions());
    return {path, timing.starts[1] + std::min(timing.durations[1] * 0.5, 1.5)};
}

TEST(TimelineLaunch, OpensTheMontageInWidgetModeAndSnapshotsIt) {
    QTemporaryDir home;
    const Montage montage = writeMontageProject(home);
    const vexa::test::EditorRun run = vexa::test::runEditor(
        home, {"--open", montage.path, "--timeline", "--move-widgets", "--select-clip=2", "--report-timeline",
               "--snapshot", "shot.png", "--snapshot-delay", "0", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString shot = home.filePath(QStringLiteral("shot.png"));
    ASSERT_EQ(run.lines.size(), 2) << run.errors.toStdString();
    // The second clip is selected, the preview sought into it 2 s after showing, widget mode on.
    const QRegularExpression report(
        QStringLiteral("^TIMELINE selected=(\\d+) playhead=([0-9.]+) widgets=(\\w+)$"));
    const QRegularExpressionMatch fields = report.match(run.lines.front());
    ASSERT_TRUE(fields.hasMatch()) << run.lines.front().toStdString();
    EXPECT_EQ(fields.captured(1), QStringLiteral("2"));
    // The report waits for the seek to land; widget mode holds the picture there
    // (the report rounds to a tenth).
    EXPECT_NEAR(fields.captured(2).toDouble(), montage.secondClipSeek, 0.051);
    EXPECT_EQ(fields.captured(3), QStringLiteral("true"));
    EXPECT_EQ(run.lines[1], "snapshot: wrote " + shot + " 1280x760");
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1280, 760));
}

} // namespace
} // namespace vexa::app
