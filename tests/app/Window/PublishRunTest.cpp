// The Publish workspace driven through the editor's launch options with a
// real camera recording: posts made for every platform, one selected, their
// finished titles reported once the facts are in, and the window pictured.
#include "EditorProcess.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using vexa::test::EditorRun;
using vexa::test::runEditor;
using vexa::test::startEditor;

namespace {

QByteArray contents(const QString& file) {
    QFile input(file);
    return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
}

// The first file of that name under `folder` holding `text`; empty when none does.
QString fileHolding(const QString& folder, const QString& name, const QByteArray& text = {}) {
    QDirIterator found(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString file = found.next();
        if (contents(file).contains(text)) return file;
    }
    return {};
}

// The project "Trip" of a 2 s camera clip with posts for `platforms`, made by
// one run. It was saved when made, before the import: the ride goes in as
// --save-as wrote it. "" when the run failed, which is told.
QString madeProject(const QTemporaryDir& home, const QString& platforms) {
    vexa::test::CameraClipOptions clip;
    clip.duration = 2;
    clip.width = 64;
    clip.height = 48;
    const auto files = vexa::test::writeCameraClip(home.path().toStdString(), clip);
    const EditorRun made =
        runEditor(home, {"--new-project", "Trip", "--import", QString::fromStdString(files.front().string()),
                         "--new-posts", platforms, "--save-as", "made.json", "--snapshot", "made.png",
                         "--snapshot-delay", "0", "--quit"});
    const QString project = fileHolding(home.path(), QStringLiteral("Trip.json"));
    if (!made.finished || project.isEmpty() || !QFile::remove(project) ||
        !QFile::copy(home.filePath(QStringLiteral("made.json")), project)) {
        ADD_FAILURE() << "the project was not made: " << made.errors.toStdString();
        return {};
    }
    return project;
}

} // namespace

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

// A project saved by one run and opened by the next: its posts are read behind
// the window, and their facts are worked out only when asked for. The render,
// the selection and the report wait for both, Publish never shown.
TEST(PublishRun, AnOpenedProjectsPostsAreRenderedSelectedAndReportedWithTheirFacts) {
    QTemporaryDir home;
    const QString project = madeProject(home, QStringLiteral("youtube,instagram"));
    ASSERT_FALSE(project.isEmpty());
    const QString publish = QFileInfo(project).absolutePath() + QStringLiteral("/Publish");
    const QString youtube = fileHolding(publish, QStringLiteral("post.json"), "\"platform\": \"youtube\"");
    ASSERT_FALSE(youtube.isEmpty());
    // As a run that never showed Publish would have left them: without facts.
    ASSERT_FALSE(contents(youtube).contains("renderedFrom"));

    const auto editor =
        startEditor(home, {"--open", project, "--render-post", "--select-post", "instagram", "--dump-posts"});
    ASSERT_TRUE(editor->started());
    QStringList posts;
    while (posts.size() < 2)
        if (const auto line = editor->readLine(60000)) {
            if (line->startsWith("post: ")) posts << QString::fromUtf8(line->trimmed());
        } else {
            FAIL() << "no report: " << editor->errors().toStdString();
        }
    posts.sort();
    EXPECT_EQ(posts[0], QStringLiteral("post: instagram · Draft · Trip ·  · selected"));
    EXPECT_TRUE(posts[1].startsWith(QStringLiteral("post: youtube · "))) << posts[1].toStdString();
    EXPECT_TRUE(posts[1].endsWith(QStringLiteral("Bike ride · Jun 15, 2023"))) << posts[1].toStdString();

    // The render ends by recording the video and writing the post's text, with the ride's date and distance.
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents(youtube).contains("renderedFrom"); }, 120000))
        << editor->errors().toStdString();
    const QString text = QFileInfo(youtube).absolutePath() + QStringLiteral("/post.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents(text).contains("Video: video.mp4"); }, 10000));
    EXPECT_TRUE(contents(text).contains("Zurich · Jun 15, 2023 · 12:00\n0.0 mi · 2 s moving"))
        << contents(text).toStdString();
}

// A post whose clip range was damaged on disk: --render-post says so, naming
// the post, and nothing is rendered or recorded.
TEST(PublishRun, ADamagedPostsRangeIsToldAndNotRendered) {
    QTemporaryDir home;
    const QString project = madeProject(home, QStringLiteral("youtube"));
    ASSERT_FALSE(project.isEmpty());
    const QString youtube = fileHolding(QFileInfo(project).absolutePath() + QStringLiteral("/Publish"),
                                        QStringLiteral("post.json"), "\"clip\"");
    ASSERT_FALSE(youtube.isEmpty());
    QJsonObject post = QJsonDocument::fromJson(contents(youtube)).object();
    QJsonObject source = post[QStringLiteral("source")].toObject();
    QJsonObject range = source[QStringLiteral("clip")].toObject();
    range[QStringLiteral("start")] = 8;
    range[QStringLiteral("end")] = -3;
    source[QStringLiteral("clip")] = range;
    post[QStringLiteral("source")] = source;
    QFile damaged(youtube);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QJsonDocument(post).toJson());
    damaged.close();

    const EditorRun run = runEditor(home, {"--open", project, "--render-post", "--dump-posts", "--snapshot",
                                           "damaged.png", "--snapshot-delay", "0", "--quit"});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(
        QStringLiteral("render-post: Couldn't render the video: The post “Trip” has an empty "
                       "or inverted range (0:08.0–−0:03.0).")))
        << run.errors.toStdString();
    EXPECT_TRUE(run.lines.filter(QStringLiteral("post: youtube · Draft · Trip")).size() == 1)
        << run.lines.join('\n').toStdString();
    EXPECT_FALSE(contents(youtube).contains("renderedAt"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(youtube).absolutePath() + QStringLiteral("/video.mp4")));
}
