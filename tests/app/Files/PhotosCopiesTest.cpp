/*
 * Checks where files received from a photo library are kept and how they get their names. Each
 * call hands over an incoming file, a flag telling whether that file belongs to the sender, and
 * the folder for the copies. Content decides between using a copy again and taking the next free
 * number, and the flag decides whether the incoming file stays.
 */
#include "app/Files/PhotosCopies.h"

#include "app/Core/AppSettings.h"
#include "app/Core/SafeFiles.h"
#include "app/support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

QString write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(PhotosCopies, TheFolderLiesInTheVideosFolderAndIsCreated) {
    const QString folder = PhotosCopies::folder();
    EXPECT_EQ(folder, AppSettings::defaultFolder() + QStringLiteral("/From Photos"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(PhotosCopies, ReceivedFilesAreReusedNumberedAndNeverReplaced) {
    QTemporaryDir dir;
    const QString copies = dir.filePath(QStringLiteral("copies"));
    QDir().mkpath(copies);
    // One path serves for several transfers: write() truncates the file or makes it anew before
    // each call.
    const QString incoming = dir.filePath(QStringLiteral("clip.mov"));

    // A copy made for the transfer is moved in.
    EXPECT_EQ(PhotosCopies::keep(write(incoming, "same"), false, copies),
              copies + QStringLiteral("/clip.mov"));
    EXPECT_FALSE(QFileInfo::exists(incoming));

    // The same content again: the copy is dropped, a sender's own file stays.
    EXPECT_EQ(PhotosCopies::keep(write(incoming, "same"), false, copies),
              copies + QStringLiteral("/clip.mov"));
    EXPECT_FALSE(QFileInfo::exists(incoming));
    EXPECT_EQ(PhotosCopies::keep(write(incoming, "same"), true, copies),
              copies + QStringLiteral("/clip.mov"));
    // With the flag true the sender's file stays, even though its content was already there.
    EXPECT_TRUE(QFileInfo::exists(incoming));

    // Other content, of another size or of the same size, takes the next number.
    EXPECT_EQ(PhotosCopies::keep(write(incoming, "longer"), true, copies),
              copies + QStringLiteral("/clip 2.mov"));
    // "SAME" has four bytes like "same", so size cannot tell them apart. The number is 3 because
    // "longer" took clip 2.mov just before.
    EXPECT_EQ(PhotosCopies::keep(write(incoming, "SAME"), false, copies),
              copies + QStringLiteral("/clip 3.mov"));
    QFile first(copies + QStringLiteral("/clip.mov"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // The first copy still has its first content after all the later transfers of the same name.
    EXPECT_EQ(first.readAll(), QByteArray("same"));

    const QString bare = write(dir.filePath(QStringLiteral("noext")), "1");
    EXPECT_EQ(PhotosCopies::keep(bare, true, copies), copies + QStringLiteral("/noext"));
    write(bare, "22");
    EXPECT_EQ(PhotosCopies::keep(bare, true, copies), copies + QStringLiteral("/noext 2"));
    // A file that does not exist is an error for the caller, not an empty path.
    EXPECT_THROW(PhotosCopies::keep(dir.filePath(QStringLiteral("missing.jpg")), true, copies), FileError);
}
