// A disk that fills up under every writer of the app: the old file stays as
// it was, the failure names the file, and nothing says "Saved".
#include "Core/ErrorText.h"
#include "Publish/PublishLibrary.h"
#include "Render/Exporter.h"
#include "app/Core/AppSettings.h"
#include "app/Core/ExportRun.h"
#include "app/Files/MediaCopier.h"
#include "app/Files/PhotosCopies.h"
#include "app/Files/ProjectFiles.h"
#include "app/support/PostProject.h"
#include "app/support/QtPrinting.h"
#include "app/support/SampleMedia.h"
#include "app/support/SaveAndWait.h"
#include "app/support/TaskDrain.h"
#include "platform/format/AtomicFile.h"
#include "platform/format/Leftovers.h"
#include "platform/image/Compositing.h"
#include "platform/media/Writer.h"
#include "support/DiskLimit.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

// Where the disk is full, for the atomic writers and for media copies alike.
struct Fault {
    const char* name;
    // The project, settings, post and publish library rows hand this to FullDiskScope; the media
    // copy ignores it and uses the three fields below.
    format::FullDisk atomic;
    // Empty means no limit at all, while 0 is a real limit that stops the copy before its first
    // byte, so test for presence and not for the value.
    std::optional<uint64_t> copyLimit; // a copy's data stops at this byte
    // Each flag swaps one call in FinishCalls for one that fails with ENOSPC, so the data itself
    // is written in full first.
    bool copyClose = false, copySync = false;
};

// Each row tells the same fault twice, once for the atomic writers and once for the media copy.
// The flush row, for example, has no byte limit and sets copyClose, so the copy fails when its
// file is closed; the sync row sets copySync instead.
const Fault faults[] = {
    {"at the first byte", {format::FullDisk::At::data, 0}, 0},
    {"within the data", {format::FullDisk::At::data, 100}, 100},
    {"at the flush", {format::FullDisk::At::flush, 0}, std::nullopt, true},
    {"at the sync", {format::FullDisk::At::sync, 0}, std::nullopt, false, true},
};

// What one writer did on the full disk.
struct Outcome {
    QString file;   // the file that had to stay as it was
    QString error;  // what the rider was told
    bool saidSaved; // anything claimed success
    // The media copy sets this to "GX010001", which matches both "GX010001.MP4" and "GX010001
    // 2.MP4".
    QString named;  // what the error must name; the file's name when empty
};

// One row of the table below. The test calls writeOld and then writeOnFullDisk on the same
// PostProject, so the second step can build on what the first left in the model and on disk.
struct Writer {
    const char* name;
    std::function<QString(PostProject&)> writeOld; // once, before the disk fills: the file
    // Changes something, so that there is new content to write, tries to write it under the fault,
    // and returns what the model or the writer then said.
    std::function<Outcome(PostProject&, const Fault&)> writeOnFullDisk;
};

// No toast gives an empty string, which starts with neither "Saved" nor "Copied".
QString toastText(const AppModel& model) {
    return model.toast().value_or(QString());
}

// Reads the model as it stands, so call it after the write has reported. With no error message the
// error is empty, and the test then fails because the file is not named: a silent failure does not
// pass.
Outcome modelOutcome(PostProject& project, const QString& file) {
    return {file,
            project.model.errorMessage().value_or(QString()),
            toastText(project.model).startsWith(QStringLiteral("Saved")),
            {}};
}

// Holds the simulated fault for a scope and lifts it on the way out, also when an ASSERT returns
// early or an exception passes. Scopes do not nest: the inner destructor clears the fault
// altogether and does not bring back the outer one.
struct FullDiskScope {
    explicit FullDiskScope(const format::FullDisk& fault) { format::simulateFullDisk(fault); }
    ~FullDiskScope() { format::simulateFullDisk(std::nullopt); }
};

// The test runs each of these five rows against each of the four faults, twenty runs in all. A new
// writer needs a change in its second step that makes the new content differ from the old.
const Writer writers[] = {
    {"project",
     [](PostProject& p) {
         EXPECT_TRUE(vexa::app::test::saveAndWait(ProjectFiles::of(p.model), p.projectFile()));
         return p.projectFile();
     },
     [](PostProject& p, const Fault& f) {
         // A toast left by the first save would otherwise be read by modelOutcome as this save's
         // claim of success.
         p.model.setToast(std::nullopt);
         // A change to write: a project saved as it is leaves its file alone.
         p.model.setStartFade(p.model.startFade() + 1);
         // Set up after the change to the model, so that the fault meets the save alone.
         const FullDiskScope full(f.atomic);
         EXPECT_FALSE(vexa::app::test::saveAndWait(ProjectFiles::of(p.model), p.projectFile()));
         return modelOutcome(p, p.projectFile());
     }},
    {"settings",
     [](PostProject& p) {
         // This file is the app's standard settings file and not one in the project's folder, so
         // its content carries over from one run of the loop to the next.
         EXPECT_TRUE(p.model.settings().flush());
         return UserDefaults::standardFile();
     },
     [](PostProject& p, const Fault& f) {
         p.model.setToast(std::nullopt);
         // Values the file does not hold (an earlier run's settings stay): one it holds is not written.
         AppSettings& settings = p.model.settings();
         // Flipping the current value makes a difference to write whichever value an earlier run
         // left.
         settings.setExportsPerProject(!settings.exportsPerProject());
         const FullDiskScope full(f.atomic);
         // Here the claim of success is the flush's own result, which goes into saidSaved below;
         // the toast is checked separately.
         const bool saved = p.model.settings().flush();
         // The alert, not a toast that fades: whole, with the file and the reason.
         EXPECT_EQ(p.model.errorHeading(), ErrorHeading::save);
         // The streamed text is evaluated only when the expectation fails, so the toast is not
         // dereferenced while it is empty.
         EXPECT_FALSE(p.model.toast()) << p.model.toast()->toStdString();
         // Taken now, because the message is cleared below for the second failure.
         const Outcome outcome{
             UserDefaults::standardFile(), p.model.errorMessage().value_or(QString()), saved, {}};
         EXPECT_TRUE(outcome.error.endsWith(QStringLiteral(": No space left on device")))
             << outcome.error.toStdString();
         // Said once until a write succeeds: the next failure after the alert closed says nothing.
         p.model.setErrorMessage(std::nullopt);
         // Another changed value gives the second flush something to write; without it there would
         // be no second failure to keep quiet about.
         settings.setImportCopy(settings.importCopy() == ImportCopy::always ? ImportCopy::never
                                                                            : ImportCopy::always);
         // The fault is still in force here, since the scope lasts to the end of the lambda.
         EXPECT_FALSE(p.model.settings().flush());
         EXPECT_FALSE(p.model.errorMessage()) << p.model.errorMessage()->toStdString();
         return outcome;
     }},
    {"post",
     [](PostProject& p) {
         PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
         // The second step takes the post back from this list, so it must be in the model as well
         // as on disk.
         p.model.posts().setList({post});
         p.model.posts().writePost(post);
         // The test reads post.json as soon as this lambda returns, so the write has to be
         // finished by then.
         p.model.posts().flush();
         return p.model.posts().folder(post) + QStringLiteral("/post.json");
     },
     [](PostProject& p, const Fault& f) {
         // A copy: the changed notes reach the disk only through writePost. The folder has to come
         // out the same as before, which the test checks by comparing the two paths.
         PublishPost post = p.model.posts().list().front();
         post.notes = "changed on a full disk";
         const FullDiskScope full(f.atomic);
         p.model.posts().writePost(post);
         p.model.posts().flush();
         // A write under way reports from its own thread.
         (void)QTest::qWaitFor([&] { return p.model.errorMessage().has_value(); }, 5000);
         // If the five seconds ran out, the message is still empty and the test fails on the
         // missing file name.
         return modelOutcome(p, p.model.posts().folder(post) + QStringLiteral("/post.json"));
     }},
    {"publish library",
     [](PostProject& p) {
         // Puts the library file into this run's own folder, where the path returned below expects
         // it.
         p.model.settings().setProjectsFolder(p.root.path());
         p.model.posts().savePublishLibrary();
         // The save runs as a task; the file can be read and the error checked once the tasks are
         // drained.
         drainTasks();
         EXPECT_FALSE(p.model.errorMessage());
         // The name is passed with its length, so it does not have to end in a null character.
         return p.root.path() + QLatin1Char('/') +
                QString::fromUtf8(PublishLibraryFile::fileName.data(),
                                  qsizetype(PublishLibraryFile::fileName.size()));
     },
     [](PostProject& p, const Fault& f) {
         PublishLibrary library = p.model.posts().publishLibrary();
         // The added set makes the new library differ from the saved one, so a write that got
         // through would show in the byte comparison.
         library.hashtagSets.push_back({"Trail", {"#enduro"}});
         p.model.posts().setPublishLibrary(library);
         const FullDiskScope full(f.atomic);
         p.model.posts().savePublishLibrary();
         // Drained while the fault is still in force; after the scope the save could meet a disk
         // with room.
         drainTasks();
         return modelOutcome(p, p.root.path() + QLatin1Char('/') +
                                    QString::fromUtf8(PublishLibraryFile::fileName.data(),
                                                      qsizetype(PublishLibraryFile::fileName.size())));
     }},
    {"media copy",
     [](PostProject& p) {
         QDir().mkpath(p.root.path() + QStringLiteral("/card"));
         // 300000 bytes are far more than the 100 of the second fault, so that limit strikes in
         // the middle of the data.
         writeAll(p.root.path() + QStringLiteral("/card/GX010001.MP4"), QByteArray(300000, 'v'));
         QDir().mkpath(p.root.path() + QStringLiteral("/Trip/Media"));
         // Same name as the file on the card but other content. This is the old file that has to
         // survive, so its path is the one returned.
         writeAll(p.root.path() + QStringLiteral("/Trip/Media/GX010001.MP4"), "the earlier copy");
         return p.root.path() + QStringLiteral("/Trip/Media/GX010001.MP4");
     },
     [](PostProject& p, const Fault& f) {
         const QString target = p.root.path() + QStringLiteral("/Trip/Media/GX010001.MP4");
         const QString source = p.root.path() + QStringLiteral("/card/GX010001.MP4");
         // The copy would go beside the earlier one, as "GX010001 2.MP4": the full
         // disk must leave no trace of it.
         FinishCalls calls = FinishCalls::system();
         // Fails the way a POSIX call does: errno is set and -1 returned. The descriptor is left
         // alone, as a failed sync leaves it open.
         auto fullDisk = [](int) {
             errno = ENOSPC;
             return -1;
         };
         if (f.copySync) calls.sync = fullDisk;
         // The descriptor is really closed first, so that the runs do not leak one each. errno is
         // set after that, because close may change it.
         if (f.copyClose)
             calls.close = [](int fd) {
                 ::close(fd);
                 errno = ENOSPC;
                 return -1;
             };
         // The error names the file copied, or the copy beside the earlier one.
         Outcome outcome{target, {}, false, QStringLiteral("GX010001")};
         // Success is noted only if the copy returns. An exception other than FileError is not
         // caught here and fails the test.
         try {
             // Declared inside the try block so that the limit is gone before the catch body runs
             // and before the folder is listed below.
             std::optional<vexa::test::DiskLimit> limit;
             if (f.copyLimit) limit.emplace(*f.copyLimit);
             MediaCopier::copy(source, QFileInfo(target).absolutePath(), {}, {}, calls);
             outcome.saidSaved = true;
         } catch (const FileError& error) {
             outcome.error = QString::fromStdString(error.what());
         }
         // Hidden entries are listed too, or a part file left under its working name would go
         // unnoticed.
         const QStringList left = QDir(QFileInfo(target).absolutePath())
                                      .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
         EXPECT_EQ(left, QStringList{QStringLiteral("GX010001.MP4")}) << "nothing half-copied left";
         return outcome;
     }},
};

// Each pair of writer and fault gets a fresh PostProject. The old file is written and read, the
// write is tried on the full disk, and then the bytes, the claim of success, the error text and
// the folder are checked in turn.
TEST(FullDisk, EveryWriterKeepsTheOldFileNamesItAndNeverSaysSaved) {
    for (const Writer& writer : writers) {
        for (const Fault& fault : faults) {
            const std::string where = std::string(writer.name) + " " + fault.name;
            PostProject project;
            const QString file = writer.writeOld(project);
            const QByteArray old = readAll(file);
            // An empty read would let the comparison below pass for a file that was never written.
            ASSERT_FALSE(old.isEmpty()) << where;
            // The error checked below must come from the write on the full disk and not from
            // setting up the old file.
            project.model.setErrorMessage(std::nullopt);
            const Outcome outcome = writer.writeOnFullDisk(project, fault);
            EXPECT_EQ(outcome.file, file) << where;
            EXPECT_EQ(readAll(outcome.file), old) << where;
            EXPECT_FALSE(outcome.saidSaved) << where;
            const QString named =
                outcome.named.isEmpty() ? QFileInfo(outcome.file).fileName() : outcome.named;
            EXPECT_TRUE(outcome.error.contains(named)) << where << ": " << outcome.error.toStdString();
            // Matches names that begin with the working mark in the folder of the file. The Hidden
            // filter is needed, as QDir leaves hidden files out otherwise.
            const QStringList hidden =
                QDir(QFileInfo(outcome.file).absolutePath())
                    .entryList({QString::fromUtf8(format::workingMark.data(),
                                                  qsizetype(format::workingMark.size())) +
                                QLatin1Char('*')},
                               QDir::Files | QDir::Hidden);
            EXPECT_TRUE(hidden.isEmpty()) << where << ": " << hidden.join(QLatin1Char(' ')).toStdString();
        }
    }
}

// The movie is written under a hidden working name; a full disk is told of
// the movie the rider asked for, wherever the write stops.
TEST(FullDisk, AnExportNamesTheMovieAskedForNeverItsWorkingFile) {
    // The stem given to the run below plus its extension; the two have to be changed together.
    const char* const asked = "GX010001 – YouTube 1080p 16x9.mp4";
    // The limits stop the write at its first byte and at two later points. The casts give the list
    // one element type, which the loop needs.
    for (const uint64_t bytes : {uint64_t(0), uint64_t(48), uint64_t(1500)}) {
        vexa::test::TemporaryFolder root;
        ExportRun run;
        run.preset = ExportPreset::defaultPreset();
        run.folder = root / "exports";
        run.stem = QStringLiteral("GX010001 – YouTube 1080p 16x9");
        // The composition stays empty, because the write below draws its own frames and does not
        // look at it.
        run.make = [](const ExportPreset&, std::stop_token) { return BuiltComposition(); };
        run.write = [](const BuiltComposition&, const ExportPreset&, const std::filesystem::path& file,
                       std::stop_token, const Progress&) {
            // The library's movie writer, its failures worded as the exporter words them.
            try {
                const media::VideoEncoding encoding{.width = 64, .height = 64, .preset = "ultrafast"};
                media::Writer writer(file, encoding, std::nullopt);
                for (int i = 0; i < 30; ++i)
                    writer.appendVideo(image::solidImage(64, 64, image::Color{0.1 * (i % 10), 0.4, 0.8, 1}),
                                       media::MediaTime::fromFrames(i, encoding.frameDuration));
                writer.finish();
            } catch (...) {
                throw Exporter::failure(std::current_exception());
            }
        };
        std::string error;
        try {
            // Lasts for the try block alone, so the checks below run without the limit.
            const vexa::test::DiskLimit full(bytes);
            run.perform({}, {});
        } catch (...) {
            // An export that throws nothing, or an error without a description, leaves this empty,
            // and the search for the movie's name then fails.
            error = describe(std::current_exception()).value_or(std::string());
        }
        EXPECT_NE(error.find(asked), std::string::npos) << bytes << ": " << error;
        EXPECT_EQ(error.find(format::workingMark), std::string::npos) << bytes << ": " << error;
        // Also requires that the run created the folder: is_empty throws for a path that does not
        // exist.
        EXPECT_TRUE(std::filesystem::is_empty(root / "exports")) << bytes;
    }
}

// Copies, too, are written under a hidden working name; a copy that fails
// tells of the file the rider asked for, as it would take its place.
TEST(FullDisk, ACopyNamesTheFileAskedForNeverItsWorkingFile) {
    using Copy = std::function<QString(const QString& source, const QString& folder)>;
    // Declared here because a lambda below captures it by reference and is called until the loop
    // ends.
    FinishCalls fullAtSync = FinishCalls::system();
    fullAtSync.sync = [](int) {
        errno = ENOSPC;
        return -1;
    };
    const Copy intoProject = [](const QString& source, const QString& folder) {
        return MediaCopier::copy(source, folder, {});
    };
    const Copy intoProjectOnAFullDisk = [&](const QString& source, const QString& folder) {
        return MediaCopier::copy(source, folder, {}, {}, fullAtSync);
    };
    const Copy fromPhotos = [](const QString& source, const QString& folder) {
        return PhotosCopies::keep(source, true, folder);
    };
    const Copy received = [](const QString& source, const QString& folder) {
        return PhotosCopies::keep(source, false, folder);
    };
    struct Case {
        const char* what;
        Copy copy;
        // Blocked gives "Not a directory" on creating the file. Otherwise the name is taken, so
        // the copy becomes "GX010001 2.MP4" and the error has to name that.
        bool blocked; // a plain file where the folder goes; else the folder holds another copy
        const char* said;
    };
    const Case cases[] = {
        {"media copied into a folder that takes nothing", intoProject, true,
         "Couldn't create GX010001.MP4: Not a directory"},
        {"media copied beside an earlier copy on a full disk", intoProjectOnAFullDisk, false,
         "Couldn't write GX010001 2.MP4: No space left on device"},
        {"a Photos pick kept in a folder that takes nothing", fromPhotos, true,
         "Couldn't create GX010001.MP4: Not a directory"},
        {"a dropped file kept in a folder that takes nothing", received, true,
         "Couldn't create GX010001.MP4: Not a directory"},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        QDir().mkpath(root.filePath(QStringLiteral("card")));
        const QString source = root.filePath(QStringLiteral("card/GX010001.MP4"));
        writeAll(source, QByteArray(3000, 'v'));
        const QString folder = root.filePath(QStringLiteral("copies"));
        if (c.blocked) {
            writeAll(folder, "not a folder");
        } else {
            QDir().mkpath(folder);
            writeAll(folder + QStringLiteral("/GX010001.MP4"), "an earlier copy");
        }
        try {
            c.copy(source, folder);
            ADD_FAILURE() << c.what << ": the copy was made";
        } catch (const FileError& error) {
            // The whole text is compared, so a working name anywhere in it would fail.
            EXPECT_EQ(std::string(error.what()), c.said) << c.what;
        }
    }
}

TEST(FullDisk, ACopyIntoTheProjectWhoseSaveFailsStaysEditedUntilASaveSucceeds) {
    PostProject project;
    AppModel& model = project.model;
    ProjectFiles& files = ProjectFiles::of(model);
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 0);
    // The first save makes a file that points at the original media, the old version for the
    // comparison below.
    ASSERT_TRUE(vexa::app::test::saveAndWait(files, project.projectFile()));
    const QByteArray old = readAll(project.projectFile());

    bool copied = false;
    {
        // Full for the project's save alone: the media copies take another way to the disk.
        const FullDiskScope full({format::FullDisk::At::data, 0});
        files.copyMediaIntoProject([&] { copied = true; });
        // Waits for both the callback and the end of opening, since either may come first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return copied && !model.isOpening(); }, 20000));
        // Tasks still queued have to run before the fault is lifted, or a late save could succeed.
        drainTasks();
    }
    // The copies themselves were made; only the save that would point the project at them failed.
    EXPECT_TRUE(QFileInfo::exists(project.root.path() + QStringLiteral("/Trip/media")));
    EXPECT_EQ(readAll(project.projectFile()), old) << "the file still points at the originals";
    EXPECT_EQ(model.errorHeading(), ErrorHeading::save);
    EXPECT_TRUE(model.errorMessage().value_or(QString()).contains(QStringLiteral("Trip.json")))
        << model.errorMessage().value_or(QString()).toStdString();
    EXPECT_FALSE(toastText(model).startsWith(QStringLiteral("Copied"))) << toastText(model).toStdString();
    EXPECT_TRUE(model.isEdited());
    EXPECT_EQ(files.projectStatus(), QStringLiteral("Edited · not saved"));

    // The fault is gone with its scope, so the same save now goes through and the file points at
    // the copies.
    ASSERT_TRUE(vexa::app::test::saveAndWait(files, project.projectFile()));
    EXPECT_FALSE(model.isEdited());
    EXPECT_TRUE(readAll(project.projectFile()).contains("/Trip/media/"));
}

} // namespace
