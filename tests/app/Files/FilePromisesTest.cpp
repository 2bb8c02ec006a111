/*
 * Runs drops of promised files, which a sender writes only once it is given a folder, and checks
 * what is kept among the Photos copies and which error is shown. The fake sender delivers from a
 * detached thread, so the tests run the event loop until a callback, a message or the model's copy
 * count shows the end. Before asserting that a copy is absent they also drain the tasks, since one
 * still running could create it afterwards.
 */
#include "app/Files/FilePromises.h"

#include "Core/CountCap.h"
#include "app/Core/AppModel.h"
#include "app/Files/PhotosCopies.h"
#include "app/Files/ReceivedMedia.h"
#include "app/support/BlockedPhotosFolder.h"
#include "app/support/PostProject.h"
#include "app/support/QtPrinting.h"
#include "app/support/SampleMedia.h"
#include "app/support/TaskDrain.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

using namespace vexa::app;

namespace {

// A sender writing its files from a thread of its own; `silent` ones never answer.
class FakePromise final : public FilePromise {
  public:
    // A count of -1 stands for the number of names. A larger one makes a sender that promises more
    // than it delivers: one name with a count of 3 leaves two files outstanding.
    explicit FakePromise(QStringList names, int count = -1) : names_(std::move(names)), count_(count) {}
    int fileCount() const override { return count_ < 0 ? int(names_.size()) : count_; }
    void writeInto(const QString& folder, std::function<void(std::optional<QString>)> delivered) override {
        folders.append(folder);
        // Read now, because the folder is gone by the time the test looks at its permissions.
        permissions.append(QFileInfo(folder).permissions());
        // The thread works on copies and never touches this object, which may be destroyed while
        // the detached thread still runs.
        std::thread([names = names_, folder, delivered] {
            for (const QString& name : names) {
                QFile file(folder + QLatin1Char('/') + name);
                file.open(QIODevice::WriteOnly);
                file.write(name.toUtf8());
                file.close();
                // Called on the sender's thread, once for each file, and only after closing it, so
                // the receiver finds it complete.
                delivered(file.fileName());
            }
        }).detach();
    }
    QStringList folders;
    QList<QFileDevice::Permissions> permissions;

  private:
    QStringList names_;
    int count_;
};

// Receives the promises and returns the files that were kept. The 10 s limit is longer than the
// idle times passed in here, 200 ms and 5 s, which leaves a receiver that gives up on a silent
// sender time to report.
QStringList waitFor(AppModel& model, FilePromises promises, std::chrono::milliseconds idle) {
    bool finished = false;
    QStringList kept;
    receivePromisedFiles(
        model, std::move(promises),
        [&](QStringList files, const ImportLeftOut&) {
            kept = files;
            finished = true;
        },
        idle);
    // qWaitFor processes events while it waits; a plain sleep would hold up whatever has to arrive
    // on this thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    return kept;
}

} // namespace

TEST(FilePromises, MoviesAndPicturesAreKeptAndTheTemporaryFolderGoes) {
    AppModel model;
    auto promise =
        std::make_shared<FakePromise>(QStringList{"promised-a.png", "promised-track.gpx", "promised-b.mov"});
    const QStringList kept = waitFor(model, {promise}, std::chrono::seconds(5));
    const QString copies = PhotosCopies::folder();
    // The track between the two is left out, and the others keep the order they were promised in.
    EXPECT_EQ(kept, (QStringList{copies + QStringLiteral("/promised-a.png"),
                                 copies + QStringLiteral("/promised-b.mov")}));
    ASSERT_EQ(promise->folders.size(), 1);
    EXPECT_TRUE(QFileInfo(promise->folders[0]).fileName().startsWith(QStringLiteral("VexaEditor-drop-")));
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeGroup |
                        QFileDevice::ExeOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    EXPECT_FALSE(promise->permissions[0] & others) << "no one else may look into the drop folder";
    EXPECT_FALSE(QFileInfo::exists(promise->folders[0]));
    EXPECT_EQ(model.photosCopying(), 0);
}

TEST(FilePromises, ASilentSenderIsGivenUpWithWhatItDelivered) {
    AppModel model;
    // Promises three files, writes one.
    auto promise = std::make_shared<FakePromise>(QStringList{"promised-late.jpg"}, 3);
    // Two files never come, so the count can't end the wait; 200 ms without a delivery must.
    const QStringList kept = waitFor(model, {promise}, std::chrono::milliseconds(200));
    EXPECT_EQ(kept, QStringList{PhotosCopies::folder() + QStringLiteral("/promised-late.jpg")});
    EXPECT_EQ(model.photosCopying(), 0);
}

TEST(FilePromises, APromisedTrackAloneIsRefusedWithTheMessageAndAReceivedFileDropsTheData) {
    AppModel model;
    DropContents track;
    track.promises = {std::make_shared<FakePromise>(QStringList{"promised-only.gpx"})};
    importDrop(model, std::move(track));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.errorMessage().has_value(); }, 10000));
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("Vexa Editor can import videos, photos, GPX tracks and songs."));

    AppModel other;
    DropContents both;
    both.promises = {std::make_shared<FakePromise>(QStringList{"promised-photo.jpg"})};
    // The same drop also carries picture data. Once the promised file has arrived, the data must
    // not be kept as a second copy.
    both.media.push_back({QStringLiteral("data-photo.png"), QStringLiteral("image/png"), "bytes"});
    importDrop(other, std::move(both));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.photosCopying() == 0; }, 10000));
    vexa::app::test::drainTasks(); // every copy the drop started has ended
    EXPECT_FALSE(QFileInfo::exists(PhotosCopies::folder() + QStringLiteral("/data-photo.png")));
}

// A promised file that cannot be placed among the copies is said, as the
// Photos picker says its own, and nothing of it is imported.
TEST(FilePromises, AFileThatCannotBeKeptIsSaidAsThePickerSaysIt) {
    // Only the start and the end of the message are compared, so the part between them may differ
    // between the drop and the picker.
    const QString said = QStringLiteral("Couldn't get that from Photos: ");
    const QString reason = QStringLiteral(": Not a directory");
    const vexa::app::test::BlockedPhotosFolder blocked;

    AppModel dropped;
    const QStringList kept = waitFor(dropped, {std::make_shared<FakePromise>(QStringList{"promised-c.png"})},
                                     std::chrono::seconds(5));
    EXPECT_TRUE(kept.isEmpty());
    const QString dropError = dropped.errorMessage().value_or(QString());
    EXPECT_TRUE(dropError.startsWith(said) && dropError.endsWith(reason)) << dropError.toStdString();
    EXPECT_EQ(dropped.errorHeading(), ErrorHeading::import);

    AppModel picked;
    QTemporaryDir elsewhere;
    const QString photo = elsewhere.filePath(QStringLiteral("picked-c.png"));
    vexa::app::test::writeAll(photo, "png bytes");
    // The picker's route meets the same blocked folder, so both routes have to give the same
    // wording and heading.
    importPicked(picked, {photo});
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked.photosCopying() == 0; }, 10000));
    vexa::app::test::drainTasks();
    const QString pickError = picked.errorMessage().value_or(QString());
    EXPECT_TRUE(pickError.startsWith(said) && pickError.endsWith(reason)) << pickError.toStdString();
    EXPECT_EQ(picked.errorHeading(), dropped.errorHeading());
}

TEST(FilePromises, APromisedFileAProjectHasNoRoomForIsNotKept) {
    // The expected message holds a number with grouped digits, 10,000, which the C locale would
    // write without the comma.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppModel model;
    // The project is already full, so a single further photo is one too many.
    ASSERT_TRUE(vexa::test::openMissingPhotos(model, vexa::mostPhotos));
    DropContents drop;
    drop.promises = {std::make_shared<FakePromise>(QStringList{"promised-no-room.png"})};
    drop.media.push_back({QStringLiteral("data-no-room.png"), QStringLiteral("image/png"), "bytes"});
    importDrop(model, std::move(drop));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.errorMessage().has_value(); }, 10000));
    vexa::app::test::drainTasks(); // every copy the drop started has ended
    EXPECT_FALSE(QFileInfo::exists(PhotosCopies::folder() + QStringLiteral("/promised-no-room.png")));
    EXPECT_FALSE(QFileInfo::exists(PhotosCopies::folder() + QStringLiteral("/data-no-room.png")));
    // The drop held a promise and picture data, yet one file is counted: the two are alternatives,
    // not two imports.
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("A project holds at most 10,000 photos; 1 file wasn't imported."));
    QLocale::setDefault(QLocale::c());
}
