/*
 * Checks how dropped and picked media reach a project: how a drop is sorted, what its data is
 * named, and how copies are made in PhotosCopies::folder() and then imported. Copying goes on
 * after importDrop() or importPicked() returns. The tests therefore wait for photosCopying() to
 * reach 0 and then call drainTasks(), and only after both are the error message and the photos
 * final. File names differ from test to test, because the kept copies share one folder.
 */
#include "app/Files/ReceivedMedia.h"

#include "Core/CountCap.h"
#include "app/Core/AppModel.h"
#include "app/Files/PhotosCopies.h"
#include "app/support/QtPrinting.h"
#include "app/support/SampleMedia.h"
#include "app/support/TaskDrain.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vexa::app;

TEST(ReceivedMedia, DropsBringLocalFilesOrMediaDataAndNeverFetchOtherURLs) {
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(QStringLiteral("/m/a.mp4")),
                   QUrl(QStringLiteral("https://example.com/b.mp4")),
                   QUrl::fromLocalFile(QStringLiteral("/m/c.jpg"))});
    // The web address is dropped without a word, while the local files keep their order.
    const DropContents files = dropContents(mixed);
    EXPECT_EQ(files.files, (QStringList{QStringLiteral("/m/a.mp4"), QStringLiteral("/m/c.jpg")}));
    EXPECT_TRUE(files.media.empty());

    QMimeData picture;
    // These bytes are no real PNG: a drop is sorted by its MIME type, not by decoding its content.
    picture.setData(QStringLiteral("image/png"), "png bytes");
    picture.setData(QStringLiteral("application/x-kde-suggestedfilename"), "../../etc/Trip: day 1.png");
    const DropContents media = dropContents(picture);
    ASSERT_EQ(media.media.size(), 1u);
    // A suggested name is cut to its last part and the colon replaced, so "../../etc/Trip: day
    // 1.png" becomes "Trip- day 1.png" and can't lead out of the folder it is written to.
    EXPECT_EQ(receivedFileName(media.media[0]), QStringLiteral("Trip- day 1.png"));
    // Without a suggested name, the name is "Dropped" with an ending taken from the MIME type.
    EXPECT_EQ(receivedFileName({{}, QStringLiteral("video/mp4"), {}}), QStringLiteral("Dropped.mp4"));
    EXPECT_TRUE(canImportDrop(picture));

    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(canImportDrop(text));
    EXPECT_TRUE(dropContents(text).other);
}

TEST(ReceivedMedia, ADropOfNothingUsableSaysWhatCanBeImported) {
    AppModel model;
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    // No wait follows, as nothing is copied: the message must be set by the time the call returns.
    importDrop(model, text);
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("Vexa Editor can import videos, photos, GPX tracks and songs."));
}

TEST(ReceivedMedia, DroppedDataIsKeptAmongTheCopiesAndTheTemporaryFolderGoes) {
    AppModel model;
    QMimeData picture;
    picture.setData(QStringLiteral("image/png"), "not really a png");
    picture.setData(QStringLiteral("application/x-kde-suggestedfilename"), "drop-test.png");
    // Folders left by other runs may already be there, so the list is compared with itself before
    // and after instead of being expected empty.
    const QStringList before =
        QDir(QDir::tempPath()).entryList({QStringLiteral("VexaEditor-drop-*")}, QDir::Dirs);
    importDrop(model, picture);
    // The count is already 1 when the call returns, so the wait for 0 below can't succeed before
    // the copy has begun.
    EXPECT_EQ(model.photosCopying(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.photosCopying() == 0; }, 10000));
    vexa::app::test::drainTasks(); // late reports and the import the copies started
    const QString kept = PhotosCopies::folder() + QStringLiteral("/drop-test.png");
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are kept exactly as dropped, even though they can't be read as an image.
    EXPECT_EQ(file.readAll(), QByteArray("not really a png"));
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("VexaEditor-drop-*")}, QDir::Dirs), before);
}

TEST(ReceivedMedia, PickedPhotosAreCopiedWithProgressAndFailuresNamed) {
    AppModel model;
    QTemporaryDir dir;
    const QString picked = dir.filePath(QStringLiteral("picked-photo.jpg"));
    QFile photo(picked);
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write("jpeg bytes");
    photo.close();
    // This file was never created. It still counts as a copy under way, and the failure is
    // reported only once the copy is tried.
    importPicked(model, {dir.filePath(QStringLiteral("gone.jpg"))});
    EXPECT_EQ(model.photosCopying(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.photosCopying() == 0; }, 10000));
    vexa::app::test::drainTasks(); // late reports and the import the copies started
    // Stops the test if there is no message, since the next line dereferences it.
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Couldn't get that from Photos: ")));

    importPicked(model, {picked});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.photosCopying() == 0; }, 10000));
    vexa::app::test::drainTasks(); // late reports and the import the copies started
    EXPECT_FALSE(model.photosProgress());
    EXPECT_TRUE(QFileInfo::exists(PhotosCopies::folder() + QStringLiteral("/picked-photo.jpg")));
    // The picked file is copied, not moved, so the original must still be there.
    EXPECT_TRUE(QFileInfo::exists(picked));
}

TEST(ReceivedMedia, PicksAProjectHasNoRoomForAreNotCopied) {
    // The message expected below groups digits as "10,000", which the C locale would not do.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppModel model;
    // Leaves room for exactly one photo, so of the two picks the first is copied and the second is
    // turned away before any copy is made.
    ASSERT_TRUE(vexa::test::openMissingPhotos(model, vexa::mostPhotos - 1));
    QTemporaryDir dir;
    QStringList picked;
    for (const char* name : {"first.jpg", "second.jpg"}) {
        picked << dir.filePath(QString::fromUtf8(name));
        // The file is closed and its bytes written out when it goes out of scope at the end of
        // each round, before the import reads it.
        QFile photo(picked.back());
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("jpeg bytes");
    }
    importPicked(model, picked);
    EXPECT_EQ(model.photosCopying(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.photosCopying() == 0; }, 10000));
    vexa::app::test::drainTasks(); // late reports and the import the copies started
    EXPECT_TRUE(QFileInfo::exists(PhotosCopies::folder() + QStringLiteral("/first.jpg")));
    EXPECT_FALSE(QFileInfo::exists(PhotosCopies::folder() + QStringLiteral("/second.jpg")));
    // Both reasons are told together: second.jpg is the one file counted as over the limit, and
    // first.jpg was copied but holds no real JPEG.
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("A project holds at most 10,000 photos; 1 file wasn't imported.\n"
                             "first.jpg: it can't be read as a photo."));
    QLocale::setDefault(QLocale::c());
}

// A photo picked again into a project at its most: the copy kept the first
// time is in the project, so the pick takes no place and nothing is told.
TEST(ReceivedMedia, APickWhoseCopyTheProjectHoldsTakesNoPlace) {
    AppModel model;
    ASSERT_TRUE(vexa::test::openMissingPhotos(model, vexa::mostPhotos - 1));
    const QString picked = QString::fromStdString(vexa::test::sampleMedia().photo->url().string());
    // A failed ASSERT in here leaves only the lambda, not the test, so the checks after each call
    // still run.
    const auto pick = [&] {
        importPicked(model, {picked});
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.photosCopying() == 0; }, 10000));
        vexa::app::test::drainTasks(); // late reports and the import the copies started
    };
    pick();
    // The missing photos take up places but aren't in photos(), so the size is 1 although the
    // project is now full.
    ASSERT_EQ(model.photos().size(), 1);
    // Has to be clear before the second pick, or a message left by the first would be blamed on
    // it.
    ASSERT_EQ(model.errorMessage(), std::nullopt);
    pick();
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.photos().size(), 1);
}

TEST(ReceivedMedia, DroppedDataAProjectHasNoRoomForIsNotKept) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppModel model;
    // No place is left at all, so the dropped data must not end up among the kept copies.
    ASSERT_TRUE(vexa::test::openMissingPhotos(model, vexa::mostPhotos));
    QMimeData picture;
    picture.setData(QStringLiteral("image/png"), "png bytes");
    picture.setData(QStringLiteral("application/x-kde-suggestedfilename"), "no-room.png");
    importDrop(model, picture);
    // The count isn't checked right after the drop, so this wait also passes if no copy was ever
    // started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.photosCopying() == 0; }, 10000));
    vexa::app::test::drainTasks(); // late reports and the import the copies started
    EXPECT_FALSE(QFileInfo::exists(PhotosCopies::folder() + QStringLiteral("/no-room.png")));
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("A project holds at most 10,000 photos; 1 file wasn't imported."));
    QLocale::setDefault(QLocale::c());
}
