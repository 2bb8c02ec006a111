/*
 * Points the account's data folder at one that doesn't exist yet, moves a post's folder to the
 * Trash and checks that it arrives whole under Trash/files there.
 */
#include "app/Core/PostTrash.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vexa::app;

// A fresh account may have no data folder yet: the Trash is made there, never
// in the folder the editor was started from.
TEST(SystemTrash, AFolderGoesToTheHomesTrashWhenTheDataFolderIsMissing) {
    const vexa::test::TemporaryFolder root;
    const QString base = QString::fromStdString(root.path().string());
    const QString data = base + QStringLiteral("/home/.local/share");
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.toUtf8());
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/work")));
    // An empty folder to run from: whatever a relative Trash path made would show up here.
    QDir::setCurrent(base + QStringLiteral("/work"));

    const QString post = base + QStringLiteral("/Videos/2026-12-16 YouTube");
    ASSERT_TRUE(QDir().mkpath(post));
    QFile text(post + QStringLiteral("/post.json"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    const std::optional<QString> failure = moveToSystemTrash(post);

    // The current folder and the environment belong to the whole process, so both are put back
    // before the checks, for the tests that follow.
    QDir::setCurrent(started);
    qputenv("XDG_DATA_HOME", previous);
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(post));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/files/2026-12-16 YouTube/post.json")));
    EXPECT_TRUE(QDir(base + QStringLiteral("/work")).isEmpty());
}
