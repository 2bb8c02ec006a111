/*
 * Checks that the still of a video is decoded once, then found again in memory and on disk, and is
 * dropped when the file changes. Reading fills both places, while asking for a known still does
 * not decode.
 */
#include "app/Core/PostStills.h"

#include "support/TestMedia.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// Reads the folder named by XDG_CACHE_HOME, so the test environment has to set it.
QStringList keptStills() {
    return QDir(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/vexa-editor/stills"))
        .entryList({QStringLiteral("*.jpg")}, QDir::Files);
}

TEST(PostStills, AVideoIsDecodedOnceAndKeptInMemoryAndOnDiskUntilItChanges) {
    QTemporaryDir folder;
    const QString video = folder.filePath(QStringLiteral("video.mp4"));
    vexa::test::TestMovie movie;
    movie.frameCount = 75; // 3 s: the still is the key frame at 2 s
    vexa::test::writeTestMovie(video.toStdString(), movie);
    EXPECT_FALSE(PostStills::known(video));
    const QStringList before = keptStills();

    const std::optional<QImage> still = PostStills::read(video);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), QSize(320, 240));
    EXPECT_EQ(still->size(), PostStills::decode(video)->size());
    ASSERT_TRUE(PostStills::known(video));
    EXPECT_EQ(PostStills::known(video)->size(), QSize(320, 240));
    // Compared with the count taken before, as other stills may already be there. Rendering again
    // adds a second file, making two more than at the start.
    EXPECT_EQ(keptStills().size(), before.size() + 1);

    // Rendered again: the still kept of the older video is not shown for it.
    movie.width = 160;
    movie.height = 120;
    vexa::test::writeTestMovie(video.toStdString(), movie);
    EXPECT_FALSE(PostStills::known(video));
    ASSERT_TRUE(PostStills::read(video));
    EXPECT_EQ(PostStills::known(video)->size(), QSize(160, 120));
    EXPECT_EQ(keptStills().size(), before.size() + 2);
}

TEST(PostStills, WhatIsNoVideoHasNoStill) {
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("video.mp4"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a movie");
    file.close();
    // Text under a movie's name, a missing file, a folder and an empty path: each gives no still
    // and leaves none remembered.
    for (const QString& video :
         {text, folder.filePath(QStringLiteral("missing.mp4")), folder.path(), QString()}) {
        EXPECT_FALSE(PostStills::read(video)) << video.toStdString();
        EXPECT_FALSE(PostStills::known(video)) << video.toStdString();
    }
}

} // namespace
