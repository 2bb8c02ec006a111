/*
 * Runs the file side of a project on a real model: saving, the Trash, the choice of what to copy,
 * copy jobs, the status text and the question asked before media are copied in. The fixture points
 * the settings at a temporary directory and puts in a volume probe that takes one folder for a
 * removable card. Much of the work runs off the main thread, so tests start it, wait for its
 * callback or drain the tasks, and then look at the model and at the files on disk. The later
 * tests follow posts and renders through a copy, after which the project is opened on its copied
 * media.
 */
#include "app/Files/ProjectFiles.h"

#include "Core/CountCap.h"
#include "Engine/EngineAnalysis.h"
#include "FakeVolumeProbe.h"
#include "app/Core/AppSettings.h"
#include "app/Core/JobList.h"
#include "app/Core/SourceFingerprint.h"
#include "app/Core/Task.h"
#include "app/Files/PhotosCopies.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/QtPrinting.h"
#include "app/support/SampleMedia.h"
#include "app/support/SaveAndWait.h"
#include "app/support/TaskDrain.h"
#include "platform/format/AtomicFile.h"
#include "support/CameraClip.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace vexa;
using namespace vexa::app;

namespace {

// Members are made in the order they are declared, so the model has to come before the reference
// to its files object, which is looked up from it.
struct ProjectFilesFixture : testing::Test {
    QTemporaryDir dir;
    AppModel model;
    FakeVolumeProbe probe;
    ProjectFiles& files = ProjectFiles::of(model);

    void SetUp() override {
        // The locations are reset before the projects folder is set, so the folder chosen here is
        // the one in force when the test begins.
        model.settings().resetLocations();
        model.settings().setProjectsFolder(path(QStringLiteral("Projects")));
        files.setVolumeProbe(probe);
        // Paths under card belong to a removable volume from here on. The name given with it comes
        // back in the location of a file on the card.
        probe.volumes.insert(path(QStringLiteral("card")), {9, QStringLiteral("GOPRO"), 0});
    }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString write(const QString& relative, qint64 size = 10, char fill = 'x') const {
        const QString file = path(relative);
        // Missing parent folders are made first, because QFile creates the file but not the
        // folders above it.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile output(file);
        EXPECT_TRUE(output.open(QIODevice::WriteOnly));
        output.write(QByteArray(size, fill));
        return file;
    }
    static QByteArray read(const QString& file) {
        QFile input(file);
        // A file that cannot be opened reads as empty, so a comparison with expected bytes fails
        // instead of crashing. An empty file looks the same.
        return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    }
    // A project "Alps" saved with a camera recording left on its card and a
    // post of it for each platform; the recording's first file.
    QString saveWithClipPosts(const std::vector<PublishPlatform>& platforms) {
        vexa::test::CameraClipOptions options;
        options.duration = 2;
        options.width = 64;
        options.height = 48;
        QDir().mkpath(path(QStringLiteral("card/DCIM")));
        const auto chapters =
            vexa::test::writeCameraClip(path(QStringLiteral("card/DCIM")).toStdString(), options);
        // The card counts as removable, so the recording would be copied at import under another
        // policy. Leaving it there gives the later media copy something to do.
        model.settings().setImportCopy(ImportCopy::never);
        // The project is saved before the import, so it has a folder, but the file on disk does
        // not hold the ride yet. Tests that need it there save once more.
        EXPECT_TRUE(vexa::app::test::saveAndWait(files, path(QStringLiteral("Projects/Alps/Alps.json"))));
        bool imported = false;
        model.importURLs({QString::fromStdString(chapters[0].string())}, false, [&] { imported = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return imported; }, 20000));
        // An empty string tells the caller that no ride came in. GoogleTest's ASSERT macros cannot
        // be used here, since they need a function returning void; the callers assert instead.
        if (model.rides().isEmpty()) return {};
        model.setListSelection(model.rides().front()->id());
        PostsModel& posts = model.posts();
        posts.setPlaceLookup(nullptr);
        bool made = false;
        // An empty platform list makes no posts, which serves the tests that need just the
        // recording.
        posts.createPosts(platforms, posts.defaultPostSource(), QStringLiteral("Alps"), [&] { made = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return made; }, 10000));
        return QString::fromStdString(chapters[0].string());
    }
    void copyMedia() {
        bool copied = false;
        files.copyMediaIntoProject([&] { copied = true; });
        // The callback is not enough to wait for: the project is opened on its copies, and the
        // ride and its posts are to be looked at after that has ended. Draining the tasks then
        // lets the writes finish before a test reads the files.
        ASSERT_TRUE(QTest::qWaitFor([&] { return copied && !model.isOpening(); }, 20000));
        vexa::app::test::drainTasks();
    }
    // Runs one copy to its end. With all false the import policy picks the files to copy; with all
    // true the policy is not asked. The result has a path for each file in the order given, or
    // nothing if the copy was stopped.
    std::optional<QStringList> copy(const QStringList& list, bool all) {
        bool finished = false;
        std::optional<QStringList> result;
        files.copyIntoProject(list, all, [&](std::optional<QStringList> copies) {
            result = std::move(copies);
            finished = true;
        });
        // The result is also empty when the callback never comes, so the wait is checked here to
        // keep a timeout from passing as a stop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
        return result;
    }
};

} // namespace

TEST_F(ProjectFilesFixture, ALooseProjectFileSavesIntoAFolderOfItsOwnAndGoesToTheTrash) {
    // Loose means that the file does not lie in a folder of its own name: Desktop/Trip.json has to
    // become Desktop/Trip/Trip.json.
    const QString loose = write(QStringLiteral("Desktop/Trip.json"), 2);
    model.setProjectURL(loose);
    files.saveCurrent();
    vexa::app::test::drainTasks();
    const QString saved = path(QStringLiteral("Desktop/Trip/Trip.json"));
    EXPECT_EQ(model.projectURL(), saved);
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_FALSE(QFileInfo::exists(loose));
    // The home Trash of a Linux desktop keeps its files in Trash/files below the user's data
    // folder, under the name they had.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Trash/files/Trip.json");
    EXPECT_TRUE(QFileInfo::exists(trash));
    EXPECT_EQ(model.toast(), QStringLiteral("Saved Trip"));
    EXPECT_EQ(model.settings().recentProjects().front(), saved);

    // Saved again in place: nothing else moves.
    files.saveCurrent();
    vexa::app::test::drainTasks();
    EXPECT_EQ(model.projectURL(), saved);
    // Trip.json now lies in a folder called Trip, so the second save has nothing to move and
    // nothing to ask.
    EXPECT_FALSE(model.saveSheet());
}

// Written somewhere new (Save As, a loose file into a folder of its own),
// the project and its engine readings keep what the editor does not know of
// the files they were read from; the loose original goes to the Trash only
// once the file replacing it holds all it held.
TEST_F(ProjectFilesFixture, SavedSomewhereNewTheProjectAndItsReadingsKeepWhatTheEditorDoesNotKnow) {
    struct Case {
        const char* name;
        const char* from;
        const char* saveAs; // none: saved where it is
        const char* saved;
    };
    // A key that the editor has no field for. It is an object rather than a plain string, so
    // nested content has to come through as well.
    const JSON note = {{"text", "Kept by the rider"}};
    for (const Case& each :
         {Case{"save as", "Projects/Alps/Alps.json", "Projects/Col/Col.json", "Projects/Col/Col.json"},
          Case{"loose file", "Desktop/Trip.json", nullptr, "Desktop/Trip/Trip.json"}}) {
        SCOPED_TRACE(each.name);
        model.newProject();
        Ride::Fields fields;
        fields.name = "A";
        fields.chapters.emplace_back();
        fields.chapters.back().url = path(QStringLiteral("card/A.MP4")).toStdString();
        fields.chapters.back().duration = 60;
        auto* ride = new RideItem(std::make_shared<const Ride>(std::move(fields)), &model);
        vexa::app::test::ModelSeed::setRides(model, {ride});
        EngineAnalysis reading;
        reading.profile = EngineProfile::fourStrokeSingle();
        reading.duration = 0.2;
        reading.rate = 10;
        // The series have two samples, which agrees with 0.2 seconds at 10 samples a second.
        reading.rpm = reading.confidence = reading.source = reading.line = {1, 2};
        ride->setEngine(std::make_shared<const EngineAnalysis>(reading));

        const QString from = path(QString::fromUtf8(each.from));
        model.setProjectURL(from);
        // The note goes into three places: the top of the project, the entry of its ride and,
        // below, the stored engine reading. Each is merged from a file the save has to look up in
        // the old place.
        JSON project = model.makeDocument(false).toJSON();
        project["riderNote"] = note;
        project["rides"][0]["riderNote"] = note;
        // This call is there for the folder it makes; its placeholder bytes are replaced by the
        // real project in the next line.
        write(QString::fromUtf8(each.from));
        format::writeFileAtomically(from.toStdString(), project.dump());
        // The path of a reading follows the project's place. It is asked for here while the
        // project is still in the old one, and again after the save to find the new file.
        const QString readingFile = *model.engineFile(*ride);
        JSON storedReading = reading.toJSON();
        storedReading["riderNote"] = note;
        QDir().mkpath(QFileInfo(readingFile).absolutePath());
        format::writeFileAtomically(readingFile.toStdString(), storedReading.dump());

        // Save As goes through the named target. The loose file goes through the plain save, which
        // picks the folder by itself.
        if (each.saveAs) {
            ASSERT_TRUE(vexa::app::test::saveAndWait(files, path(QString::fromUtf8(each.saveAs))));
        } else {
            files.saveCurrent();
            vexa::app::test::drainTasks();
        }
        vexa::app::test::drainTasks();
        ASSERT_EQ(model.projectURL(), path(QString::fromUtf8(each.saved)));
        const JSON saved = JSON::parse(read(*model.projectURL()).toStdString());
        // A missing key gives null here, so a lost note shows as a failed comparison and not as an
        // exception.
        EXPECT_EQ(saved.value("riderNote", JSON()), note);
        EXPECT_EQ(saved["rides"][0].value("riderNote", JSON()), note);
        const JSON savedReading = JSON::parse(read(*model.engineFile(*ride)).toStdString());
        EXPECT_EQ(savedReading.value("riderNote", JSON()), note);
    }
}

TEST_F(ProjectFilesFixture, ALooseFileNeverReplacesAnotherProjectWithoutAsking) {
    // This project already lies where the loose file would be saved, so the save has to stop and
    // ask for another place.
    const QString other = write(QStringLiteral("Desktop/Trip/Trip.json"), 5, 'o');
    const QString loose = write(QStringLiteral("Desktop/Trip.json"), 2);
    model.setProjectURL(loose);
    files.saveCurrent();
    vexa::app::test::drainTasks();
    EXPECT_EQ(model.saveSheet(), SaveSheetRequest{SaveSheetRequest::Reason::save});
    // Neither side was touched: the other project has its bytes, and the loose file is still in
    // place and still the open one.
    EXPECT_EQ(read(other), QByteArray(5, 'o'));
    EXPECT_TRUE(QFileInfo::exists(loose));
    EXPECT_EQ(model.projectURL(), loose);
}

TEST_F(ProjectFilesFixture, SavingWithoutAFileAsksForANameAndAFailedWriteSaysSo) {
    files.saveCurrent();
    vexa::app::test::drainTasks();
    EXPECT_EQ(model.saveSheet(), SaveSheetRequest{SaveSheetRequest::Reason::save});
    // Asking for a name does not give the project one; it stays without a file until a save
    // succeeds.
    EXPECT_FALSE(model.projectURL());

    write(QStringLiteral("Blocked"), 1); // a file where the project folder should go
    // The folder Blocked cannot be made because a file has that name, so the save fails before
    // there is a project file to write.
    EXPECT_FALSE(vexa::app::test::saveAndWait(files, path(QStringLiteral("Blocked/Ride.json"))));
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Couldn't save: ")));
    EXPECT_FALSE(model.projectURL());
}

// A Save As that fails on a full disk takes back the folders it made for the
// project, and only those: a folder that was there, and what it holds, stay.
TEST_F(ProjectFilesFixture, AFailedSaveTakesBackTheFoldersItMadeAndNothingElse) {
    // The writer takes the place of the real one, so the failure comes after the folders have been
    // made, which is the state that has to be cleaned up.
    files.setWriter([](const ProjectDocument&, const std::filesystem::path&) {
        throw std::runtime_error("No space left on device");
    });
    write(QStringLiteral("Elsewhere/notes.txt"), 3);
    write(QStringLiteral("Trips/Alps/notes.txt"), 3);
    struct Case {
        const char* file;
        const char* gone; // the outermost folder the save made, or none
        const char* kept; // a folder that was there before
    };
    // The three cases differ in how much of the path was there. In the second, Elsewhere exists
    // but Trips does not, so Trips and the Alps inside it go while Elsewhere stays. In the third
    // the whole folder existed, so nothing is removed.
    const Case cases[] = {
        {"Projects/Alps/Alps.json", "Projects/Alps", nullptr},
        {"Elsewhere/Trips/Alps/Alps.json", "Elsewhere/Trips", "Elsewhere"},
        {"Trips/Alps/Alps.json", nullptr, "Trips/Alps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(vexa::app::test::saveAndWait(files, path(QString::fromUtf8(c.file))));
        if (c.gone) {
            // Looking at the outermost new folder is enough: if it is gone, so is what was made
            // inside it.
            EXPECT_FALSE(QFileInfo::exists(path(QString::fromUtf8(c.gone))));
        }
        if (c.kept) {
            EXPECT_TRUE(QFileInfo(path(QString::fromUtf8(c.kept))).isDir());
        }
    }
    EXPECT_EQ(read(path(QStringLiteral("Elsewhere/notes.txt"))), "xxx");
    EXPECT_EQ(read(path(QStringLiteral("Trips/Alps/notes.txt"))), "xxx");
    // A failed Save As must not leave the model pointing at a file that was not written.
    EXPECT_FALSE(model.projectURL());
}

TEST_F(ProjectFilesFixture, TheStatusOfANewProject) {
    EXPECT_EQ(files.projectStatus(), QStringLiteral("New project"));
    EXPECT_FALSE(files.isEdited());
    EXPECT_EQ(files.suggestedProjectName(), QStringLiteral("Untitled"));
}

TEST_F(ProjectFilesFixture, ExportsAreMoviesAndPicturesNewestFirst) {
    // The project file need not exist: setting its path is enough to say where its exports folder
    // lies.
    model.setProjectURL(path(QStringLiteral("Projects/Trip/Trip.json")));
    const auto age = [&](const QString& file, int seconds) {
        QFile handle(file);
        // Opened for reading and writing, so that the content is not truncated while the time is
        // changed.
        handle.open(QIODevice::ReadWrite);
        handle.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
        return file;
    };
    // The movie is dated 10 seconds back and the picture 5, so newest first puts b.jpeg before
    // a.MP4, the reverse of the order by name. The capital extension checks that case does not
    // matter.
    const QString movie = age(write(QStringLiteral("Projects/Trip/exports/a.MP4")), 10);
    const QString picture = age(write(QStringLiteral("Projects/Trip/exports/b.jpeg")), 5);
    // Three files that have to stay out of the list: one of another type, one hidden, and one a
    // folder deeper.
    write(QStringLiteral("Projects/Trip/exports/c.txt"));
    write(QStringLiteral("Projects/Trip/exports/.clip.mp4"));
    write(QStringLiteral("Projects/Trip/exports/inner/d.mp4"));
    EXPECT_EQ(files.exportFiles(), (QStringList{picture, movie}));

    // With one folder shared by all projects the list is read from there. That folder was not
    // made, which gives an empty list and no error.
    model.settings().setExportsPerProject(false);
    model.settings().setExportsFolder(path(QStringLiteral("All")));
    EXPECT_TRUE(files.exportFiles().isEmpty());
}

TEST_F(ProjectFilesFixture, ThePolicyDecidesWhatIsCopied) {
    // None of these files is written. The answer comes from where a path lies, so it can be given
    // for files that are not there.
    const QString onCard = path(QStringLiteral("card/DCIM/GX010042.MP4"));
    const QString onDisk = path(QStringLiteral("Videos/ride.mp4"));
    // The project has no file yet, and Projects/Untitled counts as its folder.
    const QString inProject = path(QStringLiteral("Projects/Untitled/media/ride.mp4"));
    const QString received = PhotosCopies::folder() + QStringLiteral("/IMG_0001.JPG");
    const struct {
        ImportCopy policy;
        bool card, disk;
    } cases[] = {{ImportCopy::never, false, false},
                 {ImportCopy::removable, true, false},
                 {ImportCopy::always, true, true}};
    for (const auto& c : cases) {
        model.settings().setImportCopy(c.policy);
        EXPECT_EQ(files.needsCopy(onCard), c.card);
        EXPECT_EQ(files.needsCopy(onDisk), c.disk);
        // What lies in the project's media folder or in the folder for received photos is not
        // copied again, whatever the policy, "always" included.
        EXPECT_FALSE(files.needsCopy(inProject));
        EXPECT_FALSE(files.needsCopy(received));
    }
}

// An import asks of each of its files several times in the turn that plans
// it: each volume is asked once that turn, and again in a later one.
TEST_F(ProjectFilesFixture, AnImportAsksEachVolumeOnceATurn) {
    model.settings().setImportCopy(ImportCopy::removable);
    const QStringList onCard{write(QStringLiteral("card/DCIM/a.jpg")),
                             write(QStringLiteral("card/DCIM/b.jpg"))};
    const QStringList onDisk{write(QStringLiteral("Pictures/c.jpg")),
                             write(QStringLiteral("Pictures/d.jpg"))};
    for (int pass = 0; pass < 3; ++pass) {
        for (const QString& file : onCard)
            EXPECT_TRUE(files.needsCopy(file));
        for (const QString& file : onDisk)
            EXPECT_FALSE(files.needsCopy(file));
    }
    // Twelve questions, three passes over four files, cost two looks: one for the card and one for
    // the disk.
    EXPECT_EQ(probe.removableLooks, 2);
    // Going through the event loop ends the turn. The answers remembered for it are dropped, so a
    // card pulled out or put in is noticed later, and the next question costs a third look.
    QCoreApplication::processEvents();
    EXPECT_TRUE(files.needsCopy(onCard.front()));
    EXPECT_EQ(probe.removableLooks, 3);
}

TEST_F(ProjectFilesFixture, CameraChaptersBringTheirWholeRecordingOnce) {
    const QString first = write(QStringLiteral("card/DCIM/GX010042.MP4"));
    const QString second = write(QStringLiteral("card/DCIM/GX020042.MP4"));
    const QString third = write(QStringLiteral("card/DCIM/GX030042.MP4"));
    const QString song = write(QStringLiteral("music/song.mp3"));
    const QString track = write(QStringLiteral("card/track.gpx"));
    // The first chapter was not in the list; it is found on disk beside the others. The recording
    // takes the place of the chapter that came first in the list, so it stands before the song,
    // and the third chapter, also listed, is not added twice.
    EXPECT_EQ(ProjectFiles::withChapters({second, song, third, track}),
              (QStringList{first, second, third, song, track}));
}

TEST_F(ProjectFilesFixture, CopiesGoIntoMediaWithNumberedNamesAndKeepTheirOrder) {
    model.settings().setImportCopy(ImportCopy::removable);
    const QString onCard = write(QStringLiteral("card/DCIM/Ride.mp4"), 100, 'c');
    const QString onDisk = write(QStringLiteral("Videos/local.mp4"), 50);
    // A different file of 70 bytes already has the name, so the 100-byte copy has to become Ride
    // 2.mp4.
    write(QStringLiteral("Projects/Untitled/media/Ride.mp4"), 70, 'o');

    // The file on the disk needs no copy under this policy and comes back with its own path, at
    // its own place in the list.
    const auto copies = copy({onDisk, onCard}, false);
    ASSERT_TRUE(copies);
    const QString media = path(QStringLiteral("Projects/Untitled/media"));
    EXPECT_EQ(*copies, (QStringList{onDisk, media + QStringLiteral("/Ride 2.mp4")}));
    EXPECT_EQ(read(media + QStringLiteral("/Ride 2.mp4")), QByteArray(100, 'c'));
    EXPECT_EQ(read(media + QStringLiteral("/Ride.mp4")), QByteArray(70, 'o'));
    EXPECT_FALSE(model.copyJob());

    // The copy made before is used again.
    EXPECT_EQ(copy({onCard}, true), QStringList{media + QStringLiteral("/Ride 2.mp4")});
    // The file that was in the way and one copy: asking again made no third file.
    EXPECT_EQ(QDir(media).entryList(QDir::Files).size(), 2);
}

TEST_F(ProjectFilesFixture, ACopyIsAJobThatNamesEachFileAndTheFilesItCouldNotCopy) {
    const QString first = write(QStringLiteral("card/a.mp4"), 3000, 'a');
    const QString gone = path(QStringLiteral("card/gone.mp4"));
    const QString last = write(QStringLiteral("card/b.mp4"), 1000, 'b');
    std::vector<JobStep> steps;
    std::vector<double> progress;
    // The signal can come several times without a change, so a value is kept when it differs from
    // the last one. A job without progress is left out too, since an empty optional does not
    // compare greater than 0.
    QObject::connect(&model.jobs(), &JobList::jobChanged, [&](Job* job) {
        if (job->step() && (steps.empty() || steps.back() != *job->step())) steps.push_back(*job->step());
        if (job->isRunning() && job->progress() > 0 &&
            (progress.empty() || progress.back() != job->progress()))
            progress.push_back(*job->progress());
    });

    const auto copies = copy({first, gone, last}, true);
    ASSERT_TRUE(copies);
    const QString media = path(QStringLiteral("Projects/Untitled/media"));
    // The file that could not be copied is used where it is.
    EXPECT_EQ(*copies,
              (QStringList{media + QStringLiteral("/a.mp4"), gone, media + QStringLiteral("/b.mp4")}));
    Job* job = model.jobs().latest(QStringLiteral("copy"));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->kind(), Job::Kind::mediaCopy);
    EXPECT_EQ(job->title(), QStringLiteral("Copying 3 files into the project"));
    EXPECT_EQ(steps, (std::vector<JobStep>{{QStringLiteral("a.mp4"), 1, 3},
                                           {QStringLiteral("gone.mp4"), 2, 3},
                                           {QStringLiteral("b.mp4"), 3, 3}}));
    // Progress is counted in bytes. After a.mp4 it is 3000 of 4000, or 0.75; the missing file adds
    // nothing to either number, and b.mp4 brings it to 1.
    EXPECT_EQ(progress, (std::vector<double>{0.75, 1.0}));
    // One file that could not be copied makes the job end as failed, although the caller still
    // gets a full list and the other two copies are in place.
    EXPECT_EQ(job->state(), Job::State::failed);
    EXPECT_TRUE(job->error().startsWith(QStringLiteral("Couldn't copy gone.mp4 (")))
        << job->error().toStdString();
    EXPECT_TRUE(job->error().endsWith(QStringLiteral("; using it where it is.")));
    EXPECT_EQ(model.errorMessage(), job->error());
    EXPECT_FALSE(model.copyJob());
}

TEST_F(ProjectFilesFixture, AStoppedCopyStopsTheCopiesQueuedBehindItAndSaysSo) {
    const QString clip = write(QStringLiteral("card/a.mp4"), 1000);
    // The copy waits behind held long jobs, so the stop surely comes first.
    QObject holder;
    // It starts with no permits, so the tasks below block until the test releases it.
    QSemaphore held;
    // As many holders as the pool has threads: with one fewer, a free thread could start the copy
    // before it is stopped.
    const int threads = taskPoolThreads(TaskPool::longIO);
    int holdersDone = 0;
    for (int i = 0; i < threads; ++i)
        runTask(
            &holder, {.pool = TaskPool::longIO}, [&] { held.acquire(); },
            [&](TaskOutcome<void>) { ++holdersDone; });
    int finished = 0;
    std::vector<std::optional<QStringList>> results;
    for (int i = 0; i < 2; ++i)
        files.copyIntoProject({clip}, true, [&](std::optional<QStringList> result) {
            results.push_back(result);
            ++finished;
        });
    // Two requests are waiting, and this is the job of the first. Its title and step can already
    // be read although no copying has begun.
    Job* job = model.copyJob();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->kind(), Job::Kind::mediaCopy);
    EXPECT_EQ(job->title(), QStringLiteral("Copying a.mp4 into the project"));
    EXPECT_EQ(job->step(), (JobStep{QStringLiteral("a.mp4"), 1, 1}));
    job->cancel();
    // The model lets go of the job as soon as it is cancelled, while the tasks are still held up;
    // the interface need not wait for them.
    EXPECT_FALSE(model.copyJob());
    // One permit for each holder. They are released after the cancel, so the copies find the stop
    // already asked for when they get a thread.
    held.release(threads);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 10000));
    // Cancelling the one job ended both requests, and both callbacks came, each with no result.
    EXPECT_EQ(results, (std::vector<std::optional<QStringList>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(model.toast(), QStringLiteral("Import stopped"));
    EXPECT_EQ(job->state(), Job::State::cancelled);
    EXPECT_TRUE(QDir(path(QStringLiteral("Projects/Untitled/media"))).entryList(QDir::Files).isEmpty());
    // The holders read the semaphore: they end before it goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdersDone == threads; }, 10000));
}

TEST_F(ProjectFilesFixture, OpeningAnotherProjectStopsTheCopy) {
    const QString clip = write(QStringLiteral("card/a.mp4"), 1000);
    bool finished = false;
    // It starts as an empty list and not as nothing, so an empty result at the end can only have
    // come from the callback.
    std::optional<QStringList> result{QStringList{}};
    files.copyIntoProject({clip}, true, [&](std::optional<QStringList> copies) {
        result = copies;
        finished = true;
    });
    // Changing the project's path is enough to end the copy, whose files were meant for the folder
    // of the earlier project.
    model.setProjectURL(path(QStringLiteral("Elsewhere/Other/Other.json")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    EXPECT_FALSE(result);
}

TEST_F(ProjectFilesFixture, NothingToCopyIsSaidInWords) {
    model.setProjectURL(path(QStringLiteral("Projects/Trip/Trip.json")));
    // The project has a path but no media, so the look at its files finds nothing to copy.
    files.askToCopyMedia();
    // The files are looked at off the main thread.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return model.errorMessage() ==
                   QStringLiteral("Everything this project uses is already in its folder.");
        },
        5000));
    EXPECT_FALSE(model.copyMediaPrompt());
    EXPECT_EQ(files.mediaOutsideCount(), 0);

    // Without a project file there is no folder to copy into. The place is asked for at once, and
    // the reason in the request lets the sheet go on to the copy afterwards.
    model.setProjectURL(std::nullopt);
    files.askToCopyMedia();
    EXPECT_EQ(model.saveSheet(), SaveSheetRequest{SaveSheetRequest::Reason::beforeCopyMedia});
}

// The question before a copy tells the files on the card, their bytes and
// the room for them, every file looked at on disk off the main thread.
TEST_F(ProjectFilesFixture, TheCopyQuestionLooksAtTheFilesOffTheMainThread) {
    const QString card = saveWithClipPosts({});
    ASSERT_FALSE(card.isEmpty());
    // Setting up the project may have asked the probe on the main thread. The count starts over
    // here, so it covers the question alone.
    probe.mainThreadLooks = 0;
    files.askToCopyMedia();
    // Still empty right after the call: the question appears once the look at the files has come
    // back.
    EXPECT_FALSE(model.copyMediaPrompt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.copyMediaPrompt().has_value(); }, 5000));
    const MediaSummary& summary = *model.copyMediaPrompt();
    EXPECT_EQ(summary.files, QStringList{card});
    EXPECT_TRUE(summary.missing.isEmpty());
    EXPECT_EQ(summary.bytes, QFileInfo(card).size());
    EXPECT_EQ(summary.bytesNeeded, summary.bytes); // the card is another volume
    // This is 1 TiB. The cast comes before the shift because 1 << 40 does not fit a 32-bit int.
    EXPECT_EQ(summary.available, int64_t(1) << 40);
    EXPECT_EQ(probe.mainThreadLooks, 0);
}

TEST_F(ProjectFilesFixture, FilesAreLocatedForTheOpenProject) {
    model.setProjectURL(path(QStringLiteral("Projects/Trip/Trip.json")));
    EXPECT_EQ(files.location(path(QStringLiteral("Projects/Trip/media/a.mp4"))).kind,
              FileLocation::Kind::inProject);
    EXPECT_EQ(files.location(path(QStringLiteral("card/a.mp4"))),
              (FileLocation{FileLocation::Kind::removable, QStringLiteral("GOPRO")}));
    // The folder for new projects holds this file as well, but the open project is Trip, so a file
    // under Untitled is just one in some folder.
    EXPECT_EQ(files.location(path(QStringLiteral("Projects/Untitled/a.mp4"))).kind,
              FileLocation::Kind::folder);
}

TEST_F(ProjectFilesFixture, ImportedChaptersAreCopiedOnceInOrderAndTheSavedStateFollowsEdits) {
    // The status text has the time in the form of the default locale, so the locale is fixed here
    // and put back at the end of the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now(QDate(2026, 3, 3), QTime(18, 0));
    // The clock stands still at 18:00, which the American locale writes as 6:00 PM; each save in
    // this test therefore gives the same text.
    files.setClock([now] { return now; });
    vexa::test::CameraClipOptions options;
    // Three seconds cut into chapters of one second give the three files asserted below.
    options.duration = 3;
    options.chapterDuration = 1;
    options.width = 64;
    options.height = 48;
    QDir().mkpath(path(QStringLiteral("card/DCIM")));
    const auto chapters =
        vexa::test::writeCameraClip(path(QStringLiteral("card/DCIM")).toStdString(), options);
    ASSERT_EQ(chapters.size(), 3u);
    model.settings().setImportCopy(ImportCopy::removable);
    ASSERT_TRUE(vexa::app::test::saveAndWait(files, path(QStringLiteral("Projects/Alps/Alps.json"))));
    EXPECT_EQ(files.projectStatus(), QStringLiteral("Saved 6:00 PM"));

    bool imported = false;
    // Just the middle chapter is imported. Its neighbours are found on the card, and the ride has
    // to use the three copies in recording order.
    model.importURLs({QString::fromStdString(chapters[1].string())}, true, [&] { imported = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return imported; }, 20000));
    ASSERT_EQ(model.rides().size(), 1);
    const QString media = path(QStringLiteral("Projects/Alps/media/"));
    QStringList used;
    for (const auto& chapter : model.rides().front()->ride()->urls())
        used << QString::fromStdString(chapter.string());
    EXPECT_EQ(used,
              (QStringList{media + QStringLiteral("GX010001.MP4"), media + QStringLiteral("GX020001.MP4"),
                           media + QStringLiteral("GX030001.MP4")}));
    // The copies made during the import already lie in the project, so nothing is left outside it.
    EXPECT_EQ(files.mediaOutsideCount(), 0);
    EXPECT_EQ(files.projectStatus(), QStringLiteral("Edited · not saved"));

    files.saveCurrent();
    vexa::app::test::drainTasks();
    EXPECT_EQ(files.projectStatus(), QStringLiteral("Saved 6:00 PM"));
    RideItem* ride = model.rides().front();
    const double start = ride->clipStart();
    // The edit shows at once. Setting the old value again makes the project unedited, because the
    // state follows a comparison with what was saved and not a count of changes.
    ride->setClipStart(start + 0.5);
    EXPECT_TRUE(files.isEdited());
    EXPECT_EQ(files.projectStatus(), QStringLiteral("Edited · not saved"));
    ride->setClipStart(start);
    // That the project equals its saved state again is found out a little later, so this is waited
    // for, unlike the edit above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files.isEdited(); }, 5000));
    EXPECT_EQ(files.projectStatus(), QStringLiteral("Saved 6:00 PM"));
    // The selection is not part of what counts as an edit.
    model.setSelectedRideID(std::nullopt);
    EXPECT_FALSE(files.isEdited());
    QLocale::setDefault(QLocale::c());
}

// A card brought back to a project one short of its most: the recording
// copied in before takes no place, so the new one still comes in.
TEST_F(ProjectFilesFixture, RecordingsAlreadyCopiedInTakeNoPlace) {
    vexa::test::CameraClipOptions options;
    options.duration = 1;
    options.width = 64;
    options.height = 48;
    const QString card = path(QStringLiteral("card/DCIM"));
    QDir().mkpath(card);
    const auto copiedBefore = vexa::test::writeCameraClip(card.toStdString(), options);
    // The second recording has a number of its own, so its file GX010002.MP4 is not taken for a
    // chapter of the first.
    options.recordingNumber = 2;
    const auto fresh = vexa::test::writeCameraClip(card.toStdString(), options);
    model.settings().setImportCopy(ImportCopy::removable);
    ASSERT_TRUE(vexa::app::test::saveAndWait(files, path(QStringLiteral("Projects/Alps/Alps.json"))));
    // Imports one list and waits for it. An ASSERT that fails in here leaves the lambda but not
    // the test, so the checks after each call still run.
    const auto import = [&](const QStringList& list) {
        bool imported = false;
        model.importURLs(list, true, [&] { imported = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return imported; }, 20000));
    };
    const QString first = QString::fromStdString(copiedBefore[0].string());
    import({first});
    ASSERT_EQ(model.rides().size(), 1);
    QList<RideItem*> rides = model.rides();
    // The ride imported above counts, and paper rides fill the list up to one short of the limit.
    // They need no files, which keeps this quick.
    while (size_t(rides.size()) < mostRides - 1)
        rides << new RideItem(vexa::app::test::paperRide("Paper " + std::to_string(rides.size()), 10),
                              &model);
    vexa::app::test::ModelSeed::setRides(model, rides);

    import({first, QString::fromStdString(fresh[0].string())});
    // Two recordings are handed in with one place free. If the first, copied in before, were
    // counted again, the limit would be passed and an error shown.
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    ASSERT_EQ(size_t(model.rides().size()), mostRides);
    EXPECT_EQ(model.rides().back()->ride()->urls(),
              std::vector<std::filesystem::path>{
                  path(QStringLiteral("Projects/Alps/media/GX010002.MP4")).toStdString()});
}

// The document is copied when the save is asked for and written off the main
// thread: an edit made while it is written is not in the file and still waits
// to be saved once the save has ended.
TEST_F(ProjectFilesFixture, ASaveWritesOffTheMainThreadAndAnEditWhileItWritesStaysUnsaved) {
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 0, 2);
    const QString file = path(QStringLiteral("Projects/Alps/Alps.json"));
    // Keeps the writer waiting until the edit has been made, so the edit surely falls between the
    // copying of the document and its writing.
    QSemaphore editMade;
    std::thread::id writtenOn;
    files.setWriter([&](const ProjectDocument& document, const std::filesystem::path& target) {
        writtenOn = std::this_thread::get_id();
        // The wait has a limit of ten seconds, so a test that goes wrong before the release ends
        // instead of hanging.
        editMade.tryAcquire(1, 10000);
        document.write(target);
    });
    std::optional<bool> written;
    files.saveProject(file, [&](bool saved) { written = saved; });
    // True as soon as the call returns, although the writer has not finished.
    EXPECT_TRUE(files.isSaving());
    PhotoItem* photo = model.photos().front();
    const double duration = photo->duration();
    photo->setDuration(duration + 1);
    editMade.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 20000));
    EXPECT_TRUE(*written);
    EXPECT_FALSE(files.isSaving());
    EXPECT_NE(writtenOn, std::this_thread::get_id());
    EXPECT_EQ(model.projectURL(), file);
    // The file has the duration from before the edit, because the document was copied when the
    // save was asked for.
    EXPECT_EQ(ProjectDocument::read(file.toStdString()).photos.front().duration, duration);
    EXPECT_TRUE(model.isEdited());
    EXPECT_EQ(files.projectStatus(), QStringLiteral("Edited · not saved"));

    // With the old duration back, the model again equals what was written, so no second save is
    // needed.
    photo->setDuration(duration);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.isEdited(); }, 5000));
}

// A save writes over the file as it last left it without reading it again;
// a file the rider changed since, replaced or written into, is read, and
// keeps what they put in it.
TEST_F(ProjectFilesFixture, WhatTheRiderPutsInTheFileAfterASaveIsKeptByTheNext) {
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 0, 2);
    const QString file = path(QStringLiteral("Projects/Alps/Alps.json"));
    PhotoItem* photo = model.photos().front();
    // The rider's change comes in two ways. An atomic write puts a new file under the name, while
    // truncating and writing keeps the same file with other content; the next save has to notice
    // either.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written into" : "replaced");
        // Removed so that the second pass starts from a file without the note; one left over from
        // the first pass would let the check succeed for the wrong reason.
        QFile::remove(file);
        ASSERT_TRUE(vexa::app::test::saveAndWait(files, file));
        JSON stored = JSON::parse(read(file).toStdString());
        stored["riderNote"] = "theirs";
        if (inPlace)
            std::ofstream(file.toStdString(), std::ios::trunc) << stored.dump(2);
        else
            format::writeFileAtomically(file.toStdString(), stored.dump(2));
        // A change in the model as well, so the saved file has to hold both sides: the rider's
        // note and the new duration.
        photo->setDuration(photo->duration() + 1);
        ASSERT_TRUE(vexa::app::test::saveAndWait(files, file));
        const JSON saved = JSON::parse(read(file).toStdString());
        EXPECT_EQ(saved.value("riderNote", JSON()), "theirs");
        EXPECT_EQ(saved["photos"][0]["duration"], photo->duration());
    }
}

// The question before a copy is about the project it was asked in: a look at
// the files that ends once another project opened asks nothing.
TEST_F(ProjectFilesFixture, TheCopyQuestionOfAProjectNoLongerOpenIsNotAsked) {
    ASSERT_FALSE(saveWithClipPosts({}).isEmpty());
    // The look at the free room is held up until the other project is open, which makes this order
    // certain and not a matter of timing.
    probe.holdRoomLooks = true;
    files.askToCopyMedia();
    bool opened = false;
    model.open(ProjectDocument{}, path(QStringLiteral("Projects/Other/Other.json")), [&] { opened = true; });
    // The outcome is kept and asserted after the hold is lifted. An ASSERT here could leave the
    // test with the look still held up in the background.
    const bool openEnded = QTest::qWaitFor([&] { return opened && !model.isOpening(); }, 10000);
    probe.holdRoomLooks = false;
    ASSERT_TRUE(openEnded);
    // Lets the released look come to its end, so a question it wrongly asked would be seen by the
    // check below.
    vexa::app::test::drainTasks();
    EXPECT_FALSE(model.copyMediaPrompt());
}

TEST_F(ProjectFilesFixture, SavingWhileAnotherProjectOpensLeavesTheOldFileAsItWas) {
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 2, 1);
    const QString old = path(QStringLiteral("Projects/A/A.json"));
    ASSERT_TRUE(vexa::app::test::saveAndWait(files, old));
    // The bytes are kept from before the other project opens, to be compared after it has.
    const QByteArray saved = read(old);

    bool opened = false;
    model.open(vexa::ProjectDocument{}, path(QStringLiteral("Projects/B/B.json")), [&] { opened = true; });
    ASSERT_TRUE(model.isOpening());
    // While the model is half changed to the other project, saving and asking about media do
    // nothing, a save to a named file reports failure, and making a document throws. Otherwise the
    // contents of one project could end up in the file of the other.
    files.saveCurrent();
    files.askToCopyMedia();
    EXPECT_FALSE(vexa::app::test::saveAndWait(files, old));
    EXPECT_THROW(model.makeDocument(true), std::logic_error);
    // The refused calls leave no sheet or question behind to come up over the project being
    // opened.
    EXPECT_FALSE(model.saveSheet());
    EXPECT_FALSE(model.copyMediaPrompt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 10000));
    EXPECT_EQ(read(old), saved);
    EXPECT_FALSE(model.isOpening());
}

TEST_F(ProjectFilesFixture, CopyingMediaOfALooseFileAsksForThePlaceBeforeTouchingAnotherProject) {
    // The loose file's own folder would be Desktop/Trip, and another project has it already. A
    // copy started without asking would put media in there.
    const QString other = write(QStringLiteral("Desktop/Trip/Trip.json"), 5, 'o');
    const QString loose = write(QStringLiteral("Desktop/Trip.json"), 2);
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 0);
    model.setProjectURL(loose);
    files.askToCopyMedia();
    EXPECT_EQ(model.saveSheet(), SaveSheetRequest{SaveSheetRequest::Reason::beforeCopyMedia});
    EXPECT_FALSE(model.copyMediaPrompt());
    bool done = false;
    files.copyMediaIntoProject([&] { done = true; });
    // Checked without waiting: when there is no place to copy to, the callback comes before the
    // call returns, and no job is made.
    EXPECT_TRUE(done);
    EXPECT_FALSE(model.copyJob());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Desktop/Trip/media"))));
    EXPECT_EQ(read(other), QByteArray(5, 'o'));
}

TEST_F(ProjectFilesFixture, CopyingMediaIntoTheProjectTakesTheClipPostsAlong) {
    const QString card = saveWithClipPosts({PublishPlatform::youtube});
    PostsModel& posts = model.posts();
    ASSERT_EQ(posts.list().size(), 1u);
    // The id is kept rather than a reference, since the posts are loaded anew with the project
    // after the copy and have to be looked up again.
    const UUID id = posts.list().front().id;

    copyMedia();
    const QString copy = path(QStringLiteral("Projects/Alps/media/")) + QFileInfo(card).fileName();
    ASSERT_TRUE(posts.find(id));
    const PublishPost post = *posts.find(id);
    EXPECT_EQ(QString::fromStdString(post.source.path), copy);
    // The post's own file on disk must name the copy as well, or reading the project again would
    // bring back the path on the card.
    EXPECT_TRUE(read(posts.folder(post) + QStringLiteral("/post.json")).contains(copy.toUtf8()));
    // Its facts cover the ride, and its video can be made.
    ASSERT_EQ(posts.factRanges(post).size(), 1u);
    // The ride is found through the path of the source, so this holds only if the ride and the
    // post moved to the copy together.
    EXPECT_EQ(posts.rideOf(post.source), model.rides().front());
    const auto preset = ExportPreset::named(*post.presetID);
    ASSERT_TRUE(preset);
    // The composition comes as a function that is called right here, so the building itself is
    // tested and not just its preparation.
    EXPECT_NO_THROW(posts.composition(post, *preset)({}));
}

TEST_F(ProjectFilesFixture, CopyingMediaIntoTheProjectKeepsTheKeysANewerEditorWroteInTheirEntries) {
    const QString card = saveWithClipPosts({PublishPlatform::youtube});
    const QString file = path(QStringLiteral("Projects/Alps/Alps.json"));
    // The helper saved before it imported, so this second save is what puts the ride into the
    // file.
    ASSERT_TRUE(vexa::app::test::saveAndWait(files, file));
    JSON stored = JSON::parse(read(file).toStdString());
    ASSERT_EQ(stored["rides"].size(), 1u);
    const JSON note = {{"text", "Kept by the rider"}};
    stored["rides"][0]["riderNote"] = note;
    format::writeFileAtomically(file.toStdString(), stored.dump());

    // The copy changes the path in the ride's entry. The note can survive only if the new entry is
    // still matched with the old one in spite of the different path.
    copyMedia();
    const JSON saved = JSON::parse(read(file).toStdString());
    const QString copy = path(QStringLiteral("Projects/Alps/media/")) + QFileInfo(card).fileName();
    EXPECT_EQ(saved["rides"][0]["paths"][0], copy.toStdString());
    EXPECT_EQ(saved["rides"][0].value("riderNote", JSON()), note);
}

// An edit made as the copies are done, while the project is opened on them,
// is kept in the model and in the file the copy saves.
TEST_F(ProjectFilesFixture, AnEditWhileTheProjectOpensOnItsCopiesIsKept) {
    const QString card = saveWithClipPosts({});
    ASSERT_FALSE(card.isEmpty());
    bool edited = false;
    // Runs on changes of the job list and makes the edit once, at the first change that finds the
    // copy job ended. At that point the copies exist and the project is being moved onto them.
    const QMetaObject::Connection copyEnded = QObject::connect(&model.jobs(), &JobList::jobsChanged, [&] {
        const Job* copy = model.jobs().latest(QStringLiteral("copy"));
        if (edited || !copy || copy->isRunning()) return;
        model.setStartFade(1.5);
        edited = true;
    });
    copyMedia();
    // The lambda refers to local variables, while the model outlives the test body. Disconnecting
    // keeps later signals from reaching variables that are gone.
    QObject::disconnect(copyEnded);
    // If the edit had not been made, the checks below would say nothing about the moment this test
    // is for.
    ASSERT_TRUE(edited);

    const QString copy = path(QStringLiteral("Projects/Alps/media/")) + QFileInfo(card).fileName();
    ASSERT_EQ(model.rides().size(), 1);
    EXPECT_EQ(QString::fromStdString(model.rides().front()->ride()->urls().front().string()), copy);
    EXPECT_EQ(model.startFade(), 1.5);
    // Read from disk and not from the model: the save that ends the copy must hold both the new
    // path and the edit.
    const ProjectDocument saved = ProjectDocument::read(model.projectURL()->toStdString());
    EXPECT_EQ(saved.startFade, 1.5);
    EXPECT_EQ(saved.rides.front().paths.front(), copy.toStdString());
}

// Copy Media of a loose file saves it into a folder of its own: the file
// written there keeps what the editor does not know of the loose one.
TEST_F(ProjectFilesFixture, CopyingMediaOfALooseFileKeepsTheKeysANewerEditorWrote) {
    const QString card = saveWithClipPosts({});
    ASSERT_FALSE(card.isEmpty());
    const QString file = path(QStringLiteral("Projects/Alps/Alps.json"));
    ASSERT_TRUE(vexa::app::test::saveAndWait(files, file));
    JSON stored = JSON::parse(read(file).toStdString());
    const JSON note = {{"text", "Kept by the rider"}};
    stored["riderNote"] = stored["rides"][0]["riderNote"] = note;
    // A first write makes the Desktop folder and the file; the next line replaces its bytes with
    // the project that carries the notes.
    const QString loose = write(QStringLiteral("Desktop/Alps.json"));
    format::writeFileAtomically(loose.toStdString(), stored.dump());
    // The model keeps its ride and just gets another path, so the copy starts from a project that
    // is open as a loose file.
    model.setProjectURL(loose);

    copyMedia();
    // Alps.json moved into a folder Alps beside it, and the media go into that new folder, not
    // into the one under Projects.
    ASSERT_EQ(model.projectURL(), path(QStringLiteral("Desktop/Alps/Alps.json")));
    const JSON saved = JSON::parse(read(*model.projectURL()).toStdString());
    EXPECT_EQ(saved["rides"][0]["paths"][0], path(QStringLiteral("Desktop/Alps/media/")).toStdString() +
                                                 QFileInfo(card).fileName().toStdString());
    EXPECT_EQ(saved.value("riderNote", JSON()), note);
    EXPECT_EQ(saved["rides"][0].value("riderNote", JSON()), note);
}

namespace {

// Rendered clip posts, one stamped as a render stamps it now and one by full
// path as before, then the media copied into the project and the project read
// again: the videos stay up to date, and an edit still tells.
void expectVideosUpToDateAfterCopy(ProjectFilesFixture& test, bool nameTaken) {
    AppModel& model = test.model;
    // Two platforms give two posts, one for each kind of stamp.
    const QString card = test.saveWithClipPosts({PublishPlatform::youtube, PublishPlatform::instagram});
    ASSERT_FALSE(card.isEmpty());
    // Another file already has the name: the copy takes a numbered one.
    if (nameTaken) test.write(QStringLiteral("Projects/Alps/media/") + QFileInfo(card).fileName(), 3, 'o');
    PostsModel& posts = model.posts();
    ASSERT_EQ(posts.list().size(), 2u);
    // The first as a render stamps it now; the second as stamped by full path before.
    const UUID stamped = posts.list()[0].id, byPath = posts.list()[1].id;
    posts.change(stamped, [&](PublishPost& post) {
        // The post is given a video by name alone; the file itself is written further down,
        // without a real render.
        post.videoFile = "video.mp4";
        post.renderedFrom = posts.sourceFingerprint(post);
    });
    posts.change(byPath, [&](PublishPost& post) {
        post.videoFile = "video.mp4";
        // This stamp is made from the whole document, with the media named by their paths on the
        // card. It has to be recognised after those paths have changed.
        post.renderedFrom = sourceFingerprint(model.makeDocument(false), post, {});
    });
    // The videos are checked against the project off the main thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts.isSettled(); }, 5000));
    for (const PublishPost& post : posts.list()) {
        // Both videos have to be up to date before the copy, otherwise the same check afterwards
        // would prove nothing. The file is written next to the post, since write() takes a path
        // relative to the test's directory.
        ASSERT_FALSE(posts.isOutOfDate(post)) << rawValue(post.platform);
        test.write(QDir(test.dir.path()).relativeFilePath(posts.folder(post)) + QStringLiteral("/video.mp4"));
    }

    test.copyMedia();
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts.isSettled(); }, 5000));
    ASSERT_EQ(posts.list().size(), 2u);
    // The copy's name must differ from the recording's exactly when the name was taken, so each
    // variant surely tests the case it is meant for.
    EXPECT_EQ(model.rides().front()->ride()->urls().front().filename().string() !=
                  QFileInfo(card).fileName().toStdString(),
              nameTaken);
    for (const PublishPost& post : posts.list())
        EXPECT_FALSE(posts.isOutOfDate(post)) << rawValue(post.platform);

    // And so they are when the project is read again.
    posts.flush();
    vexa::app::test::drainTasks();
    // The path is copied out first, because starting a new project clears it from the model.
    const QString project = *model.projectURL();
    model.newProject();
    bool opened = false;
    model.open(ProjectDocument::read(project.toStdString()), project, [&] { opened = true; });
    // Opening, loading the posts and checking their videos end at different times, so the
    // conditions are waited for together; checked earlier, the list could be incomplete.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return opened && !model.isOpening() && posts.isSettled() && posts.list().size() == 2; },
        20000));
    for (const PublishPost& post : posts.list()) {
        EXPECT_TRUE(post.videoFile) << rawValue(post.platform);
        EXPECT_FALSE(posts.isOutOfDate(post)) << rawValue(post.platform);
    }
    // An edit of what the videos show still tells.
    model.setStartFade(1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The fade is part of what both videos show, so both must become out of date. This
            // rules out a check that simply finds everything up to date.
            return std::all_of(posts.list().begin(), posts.list().end(),
                               [&](const PublishPost& post) { return posts.isOutOfDate(post); });
        },
        5000));
}

} // namespace

TEST_F(ProjectFilesFixture, RenderedVideosStayUpToDateWhenTheirMediaAreCopiedIn) {
    expectVideosUpToDateAfterCopy(*this, false);
}

TEST_F(ProjectFilesFixture, RenderedVideosStayUpToDateWhenACopyTakesANumberedName) {
    expectVideosUpToDateAfterCopy(*this, true);
}

namespace {

// A render under way while the media are copied in, or started as the copies
// are done and before the project is opened on them, is stamped against the
// moved project as it ends: nothing it shows changed.
void expectRenderUpToDateAfterCopy(ProjectFilesFixture& test, bool startedAsTheCopyEnds) {
    AppModel& model = test.model;
    ASSERT_FALSE(test.saveWithClipPosts({PublishPlatform::youtube}).isEmpty());
    PostsModel& posts = model.posts();
    const UUID id = posts.list().front().id;
    // Without permits at first, it holds the render inside the movie writer until the copy is
    // through, so the render surely ends after the media have moved.
    QSemaphore rendering;
    posts.setMovieWriter([&](const BuiltComposition&, const ExportPreset&, const std::filesystem::path& to,
                             std::stop_token, const Progress&) {
        rendering.acquire();
        std::ofstream(to) << "movie";
    });
    bool started = false;
    // Starts the render at the first change that finds the copy job ended, for the variant that
    // needs it. The flag keeps it from starting twice, and also turns this off when the render was
    // started before.
    const QMetaObject::Connection copyEnded = QObject::connect(&model.jobs(), &JobList::jobsChanged, [&] {
        const Job* copy = model.jobs().latest(QStringLiteral("copy"));
        if (started || !copy || copy->isRunning()) return;
        // Fixes the moment under test: the copies are done, but the project has not begun to open
        // on them.
        EXPECT_FALSE(model.isOpening());
        posts.renderVideo(id);
        started = true;
    });
    if (!startedAsTheCopyEnds) {
        posts.renderVideo(id);
        started = true;
    }
    bool copied = false;
    // The fixture's own copyMedia() is not used, because it drains the tasks and the render cannot
    // end before the semaphore is released.
    test.files.copyMediaIntoProject([&] { copied = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied && !model.isOpening(); }, 20000));
    QObject::disconnect(copyEnded);
    ASSERT_TRUE(started);
    // The render is still under way after the project was opened on its copies, so its stamp is
    // made against the moved project.
    ASSERT_FALSE(posts.renderTasks().empty());
    rendering.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts.renderTasks().empty(); }, 20000));
    vexa::app::test::drainTasks();
    // Once the render has ended, its video is still checked against the project; the answer is
    // read when that has settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts.isSettled(); }, 5000));
    const PublishPost& post = *posts.find(id);
    EXPECT_TRUE(post.videoFile);
    // The post's source now lies in the media folder, so the result below is about the moved
    // project and not the one on the card.
    EXPECT_TRUE(QString::fromStdString(post.source.path).contains(QStringLiteral("/media/")));
    EXPECT_FALSE(posts.isOutOfDate(post));
}

} // namespace

TEST_F(ProjectFilesFixture, ARenderEndingAfterTheMediaAreCopiedInIsUpToDate) {
    // The render starts before the copy and is held up until the project is open on its copies.
    expectRenderUpToDateAfterCopy(*this, false);
}

TEST_F(ProjectFilesFixture, ARenderStartedAsTheCopiesAreDoneIsUpToDate) {
    // The render starts in the gap between the end of the copy job and the opening of the project.
    expectRenderUpToDateAfterCopy(*this, true);
}
