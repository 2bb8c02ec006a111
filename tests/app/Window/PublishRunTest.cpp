// The Publish workspace driven through the editor's launch options with a
// real camera recording: posts made for every platform, one selected, their
// finished titles reported once the facts are in, and the window pictured.
#include "EditorProcess.h"
#include "support/Fixtures.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vexa::test::EditorRun;
using vexa::test::runEditor;

TEST(PublishRun, PostsForEveryPlatformAreMadeSelectedReportedAndPictured) {
    QTemporaryDir home;
    const QString ride = QString::fromStdString(vexa::test::fixture("camera/karma.mp4").string());
    const EditorRun run =
        runEditor(home, {"--new-project", "Karma Trail", "--import", ride, "--new-posts",
                         "youtube,youtubeShorts,instagram,facebook,strava", "--publish", "--select-post",
                         "instagram", "--dump-posts", "--window-size", "1280x760", "--snapshot",
                         "publish.png", "--snapshot-delay", "1", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    QStringList posts = run.lines.filter(QStringLiteral("post: "));
    ASSERT_EQ(posts.size(), 5) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(posts[0].startsWith(QStringLiteral("post: youtube · Draft · Karma Trail · ")))
        << posts[0].toStdString();
    // The title is filled from the ride's facts: its sport and its date.
    EXPECT_TRUE(posts[0].contains(QStringLiteral("ride · Apr 17, 2017"))) << posts[0].toStdString();
    EXPECT_TRUE(posts[2].startsWith(QStringLiteral("post: instagram · Draft"))) << posts[2].toStdString();
    EXPECT_TRUE(posts[2].endsWith(QStringLiteral(" · selected")));
    EXPECT_EQ(posts.filter(QStringLiteral(" · selected")).size(), 1);
    EXPECT_EQ(QImage(home.filePath("publish.png")).size(), QSize(1280, 760));
}
