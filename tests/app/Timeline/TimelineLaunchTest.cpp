// The binary opened on a project with a montage, in the Timeline workspace with
// widget-moving mode and a selected clip, written as a snapshot.
#include "EditorProcess.h"
#include "SampleMedia.h"
#include "app/Core/AppModel.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

QString writeMontageProject(const QTemporaryDir& home) {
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
    return path;
}

TEST(TimelineLaunch, OpensTheMontageInWidgetModeAndSnapshotsIt) {
    QTemporaryDir home;
    const QString project = writeMontageProject(home);
    const vexa::test::EditorRun run =
        vexa::test::runEditor(home, {"--open", project, "--timeline", "--move-widgets", "--select-clip=2",
                                     "--snapshot", "shot.png", "--snapshot-delay", "4", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString shot = home.filePath(QStringLiteral("shot.png"));
    ASSERT_EQ(run.lines.size(), 1) << run.errors.toStdString();
    EXPECT_EQ(run.lines.front(), "snapshot: wrote " + shot + " 1280x760");
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1280, 760));
}

} // namespace
} // namespace vexa::app
