/*
 * Checks how one file is copied into a folder: the name it gets, its bytes and time, when an
 * earlier copy is used again, and what is left after a stop or an error. The fixture tests work in
 * a temporary directory with a card folder to copy from and a media folder to copy into. They hand
 * the copier a source, a folder, a progress callback and, where needed, a stop token or a set of
 * system calls with one of them made to fail. The outcome is judged by the returned path or thrown
 * error and by a listing of the media folder. The last test checks the rename that refuses to
 * replace a file.
 */
#include "app/Files/MediaCopier.h"

#include "app/support/QtPrinting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vexa::app;

namespace {

// GoogleTest makes a new fixture object for each test, so the directory starts empty and is
// removed with the object; no test sees another's copies.
struct CopierFixture : testing::Test {
    QTemporaryDir dir;
    QString card() const { return dir.filePath(QStringLiteral("card")); }
    QString media() const { return dir.filePath(QStringLiteral("media")); }

    // Both folders exist before a test body runs, so the tests can write into either without
    // making it first.
    void SetUp() override {
        QDir().mkpath(card());
        QDir().mkpath(media());
    }
    // A file of `size` bytes of `fill`, modified `age` seconds ago.
    static QString write(const QString& path, qint64 size, char fill = 'x', int age = 3600) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, fill));
        // The bytes must reach the file before its time is set: buffered bytes written out later,
        // as the file closes, would move the modification time to now.
        file.flush();
        file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
        return path;
    }
    // Hidden files are listed too, because a part file has a name that starts with a dot; without
    // the flag a leftover would go unnoticed.
    QStringList mediaFiles() const { return QDir(media()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

} // namespace

TEST_F(CopierFixture, CopiesKeepNameBytesAndModificationTime) {
    const QString source = write(card() + QStringLiteral("/GX010042.MP4"), 3000, 'a');
    int64_t reported = 0;
    // The callback overwrites the number, so what is compared below is the last count reported.
    const QString copy = MediaCopier::copy(source, media(), [&](int64_t bytes) { reported = bytes; });
    EXPECT_EQ(copy, media() + QStringLiteral("/GX010042.MP4"));
    EXPECT_EQ(reported, 3000);
    QFile result(copy);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray(3000, 'a'));
    // The source was dated an hour back by write(), so a copy that merely got the time of its
    // making could not pass.
    EXPECT_EQ(QFileInfo(copy).lastModified(), QFileInfo(source).lastModified());
    EXPECT_EQ(mediaFiles(), QStringList{QStringLiteral("GX010042.MP4")});
}

TEST_F(CopierFixture, TakenNamesGetTheNextNumberAndEqualCopiesAreReused) {
    const QString source = write(card() + QStringLiteral("/Ride.mp4"), 100, 'a');
    struct Case {
        const char* what;
        QString existing; // written into media before the copy, with the bytes below
        qint64 size;
        char fill;
        int age;
        QString expected;
    };
    // The cases build on each other. The first finds a 50-byte Ride.mp4 in the way and leaves its
    // copy as Ride 2.mp4. The second writes over that copy with 100 other bytes dated 60 seconds
    // ago, so the size agrees but the time does not, and the next copy has to become Ride 3.mp4.
    const Case cases[] = {
        {"another size", QStringLiteral("Ride.mp4"), 50, 'a', 3600, QStringLiteral("Ride 2.mp4")},
        {"same size, another time (another card's file)", QStringLiteral("Ride 2.mp4"), 100, 'b', 60,
         QStringLiteral("Ride 3.mp4")},
    };
    for (const Case& c : cases) {
        write(media() + QLatin1Char('/') + c.existing, c.size, c.fill, c.age);
        EXPECT_EQ(MediaCopier::copy(source, media(), {}), media() + QLatin1Char('/') + c.expected) << c.what;
    }
    // The copy made last time is found by its size and time.
    int64_t reported = 0;
    EXPECT_EQ(MediaCopier::copy(source, media(), [&](int64_t bytes) { reported = bytes; }),
              media() + QStringLiteral("/Ride 3.mp4"));
    // A copy that is used again still reports the full 100 bytes, so progress counted over several
    // files adds up.
    EXPECT_EQ(reported, 100);
    // Two files that were in the way and one copy: the last call added nothing.
    EXPECT_EQ(mediaFiles().size(), 3);
}

// Both photos have 64 bytes and are dated an hour back within moments of each other, so size and
// time say too little; a differing byte has to decide.
TEST_F(CopierFixture, PhotosOfOneSizeAreToldApartByTheirBytes) {
    const QString first = write(card() + QStringLiteral("/IMG_0001.JPG"), 64, 'a');
    EXPECT_EQ(MediaCopier::copy(first, media(), {}), media() + QStringLiteral("/IMG_0001.JPG"));
    QDir().mkpath(card() + QStringLiteral("/other"));
    const QString other = write(card() + QStringLiteral("/other/IMG_0001.JPG"), 64, 'b');
    EXPECT_EQ(MediaCopier::copy(other, media(), {}), media() + QStringLiteral("/IMG_0001 2.JPG"));
    // With both photos in the folder, the first one still finds its own copy and is not numbered
    // again.
    EXPECT_EQ(MediaCopier::copy(first, media(), {}), media() + QStringLiteral("/IMG_0001.JPG"));
}

TEST_F(CopierFixture, NamesWithoutExtensionTakeTheNumberAtTheirEnd) {
    EXPECT_EQ(numberedPath(QStringLiteral("/m"), QStringLiteral("clip"), 2), QStringLiteral("/m/clip 2"));
    // A dot at the very start does not begin an extension, so the number goes behind the whole
    // name.
    EXPECT_EQ(numberedPath(QStringLiteral("/m"), QStringLiteral(".hidden"), 3),
              QStringLiteral("/m/.hidden 3"));
    // The last dot alone splits the name: a.b stays together and the number goes before .mov.
    EXPECT_EQ(numberedPath(QStringLiteral("/m"), QStringLiteral("a.b.mov"), 2),
              QStringLiteral("/m/a.b 2.mov"));
    // Number 1 stands for the plain name, so a search for a free name can start counting there.
    EXPECT_EQ(numberedPath(QStringLiteral("/m"), QStringLiteral("a.mov"), 1), QStringLiteral("/m/a.mov"));
}

TEST_F(CopierFixture, AStopWithinAChunkedCopyLeavesNoPartFile) {
    // Three chunks and 5 bytes more, so the copy still has work left when the first report asks it
    // to stop.
    const QString source = write(card() + QStringLiteral("/Long.mp4"), 3 * copyChunkBytes + 5);
    std::stop_source stop;
    int reports = 0;
    try {
        MediaCopier::copy(
            source, media(),
            [&](int64_t) {
                if (++reports == 1) stop.request_stop();
            },
            stop.get_token());
        FAIL() << "the copy went on after the stop";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.stopped);
    }
    // No further report came after the stop, so it was noticed before the next chunk was counted.
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(mediaFiles().isEmpty());
}

TEST_F(CopierFixture, AStalePartFileIsReplacedAndNothingElseIsTouched) {
    const QString source = write(card() + QStringLiteral("/Ride.mp4"), 10, 'n');
    // A part file for the same name, as an interrupted copy would leave it. The listing at the end
    // must hold the finished copy alone.
    write(media() + QStringLiteral("/.vexa-Ride.mp4.working-0b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b"), 4, 'o');
    EXPECT_EQ(MediaCopier::copy(source, media(), {}), media() + QStringLiteral("/Ride.mp4"));
    EXPECT_EQ(mediaFiles(), QStringList{QStringLiteral("Ride.mp4")});
}

TEST_F(CopierFixture, AnUnreadableSourceFailsWithItsName) {
    try {
        MediaCopier::copy(card() + QStringLiteral("/Gone.mp4"), media(), {});
        FAIL();
    } catch (const FileError& error) {
        // The stopped flag lets a caller tell a real error from a stop asked for by the user.
        EXPECT_FALSE(error.stopped);
        EXPECT_NE(std::string(error.what()).find("Gone.mp4"), std::string::npos);
    }
    EXPECT_TRUE(mediaFiles().isEmpty());
}

TEST_F(CopierFixture, ACopyThatCannotBeFinishedNeverTakesItsName) {
    // Each step that puts the copy on the disk fails in turn, as a full or
    // failing disk makes it; the project must not point at what is left.
    const auto failing = [](int error) {
        // The stub takes whatever arguments it is given, so one lambda fits calls of different
        // signatures. It fails the way a POSIX call does, with -1 and the reason in errno.
        return [error](auto&&...) {
            errno = error;
            return -1;
        };
    };
    // The descriptor is really closed before the failure is reported; the stub stands in for the
    // real close, so otherwise it would stay open after the case.
    const auto closingThenFailing = [](int fd) {
        ::close(fd);
        errno = EIO;
        return -1;
    };
    struct Case {
        const char* step;
        FinishCalls calls;
        const char* message;
    };
    // Each set starts as the real system calls and has one of them replaced below, so an error
    // message can be traced to a single step.
    FinishCalls behind = FinishCalls::system(), times = behind, sync = behind, close = behind;
    behind.syncRange = failing(EIO);
    times.setTimes = failing(EPERM);
    sync.sync = failing(ENOSPC);
    close.close = closingThenFailing;
    const Case cases[] = {
        {"writing behind", behind, "Couldn't write GX010042.MP4: Input/output error"},
        {"time", times, "Couldn't set the time of GX010042.MP4: Operation not permitted"},
        {"sync", sync, "Couldn't write GX010042.MP4: No space left on device"},
        {"close", close, "Couldn't write GX010042.MP4: Input/output error"},
    };
    const QString source = write(card() + QStringLiteral("/GX010042.MP4"), 3000);
    // The cases share one source and one folder. A finished copy left by one case could be used
    // again by the next, which would then not reach its failing step; hence the check for an empty
    // folder after each.
    for (const Case& c : cases) {
        try {
            MediaCopier::copy(source, media(), {}, {}, c.calls);
            ADD_FAILURE() << c.step << " failed, yet the copy was named";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.step;
            EXPECT_FALSE(error.stopped);
        }
        EXPECT_TRUE(mediaFiles().isEmpty()) << c.step;
    }
    // A file system that cannot write behind still gets the copy, synced as it closes.
    FinishCalls unsupported = FinishCalls::system();
    // The same call that fails the copy with EIO is let pass with EINVAL, which here means that
    // the file system does not offer it.
    unsupported.syncRange = failing(EINVAL);
    EXPECT_NO_THROW(MediaCopier::copy(source, media(), {}, {}, unsupported));
    EXPECT_EQ(mediaFiles().size(), 1);
}

TEST_F(CopierFixture, ASourceCutShortWhileItIsCopiedFails) {
    const QString source = write(card() + QStringLiteral("/Recording.mp4"), 2 * copyChunkBytes);
    try {
        // The source is emptied from inside a progress report. It is two chunks long, so the
        // copier still expects bytes that are no longer there and has to notice the shortfall.
        MediaCopier::copy(source, media(), [&](int64_t) { QFile::resize(source, 0); });
        FAIL() << "a copy that is not its source was named";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Recording.mp4 changed while it was copied");
    }
    EXPECT_TRUE(mediaFiles().isEmpty());
}

TEST(SafeFiles, RenamesNeverReplace) {
    QTemporaryDir dir;
    QFile a(dir.filePath(QStringLiteral("a"))), b(dir.filePath(QStringLiteral("b")));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    a.write("a");
    b.write("b");
    // Closing writes out the buffered bytes, so both files have their content before the rename is
    // tried.
    a.close();
    b.close();
    EXPECT_FALSE(renameNoReplace(a.fileName(), b.fileName()));
    // errno tells a name already taken from other failures, and is checked before another file
    // call can change it.
    EXPECT_EQ(errno, EEXIST);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("b"));
    EXPECT_TRUE(renameNoReplace(a.fileName(), dir.filePath(QStringLiteral("c"))));
}
