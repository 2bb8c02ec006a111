/*
 * Checks how AppModel queues engine readings, hands their results back and saves them, with a fake
 * in place of the work that would read the media. Most tests follow one path: analyzeEngine queues
 * jobs by ride id, fake.waitForReads confirms that a read has begun, the test answers it through
 * the fake, and waitForJobs runs the event loop until the model has taken the answer in. Files are
 * written by background tasks, so a test drains those before it looks at the disk. The same
 * fixture serves the evidence cache, retuning, file naming and bike choices, while progress
 * rounding and bike file reading are tested without a model.
 */
#include "app/Core/EngineJobs.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/BikeFileReading.h"
#include "app/Core/EngineFileName.h"
#include "app/Core/EngineProgress.h"
#include "app/support/FakeEngineWork.h"
#include "app/support/ModelSeed.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"
#include "platform/format/AtomicFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa;
using namespace vexa::app;
using vexa::app::test::fakeBike;
using vexa::app::test::FakeEngineWork;

namespace {

// A ride of one 60 s chapter file that is never opened: the fake work reads nothing.
RideItem* rideItem(AppModel& model, const std::string& name, const std::string& file = {}) {
    Ride::Fields fields;
    fields.name = name;
    // Without a file the ride gets no chapters at all, which leaves only its name to build a file
    // name from.
    if (!file.empty()) {
        Ride::Chapter chapter;
        chapter.url = file;
        chapter.duration = 60;
        fields.chapters.push_back(chapter);
    }
    return new RideItem(std::make_shared<const Ride>(std::move(fields)), &model);
}

// Three rides with files of different names, seeded into a model whose engine work is the fake. A
// read stays open until the test answers it, so a test can look at the queue while a job is under
// way.
struct EngineModel : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Has to come before any analysis, so that the first job already goes to the fake.
        model.engineWork().setWork(fake.work());
        a = rideItem(model, "A", "/media/a/A.MP4");
        b = rideItem(model, "B", "/media/b/B.MP4");
        c = rideItem(model, "C", "/media/c/C.MP4");
        vexa::app::test::ModelSeed::setRides(model, {a, b, c});
    }
    // The order matters: stopping first empties the queue, so the answer that frees a leftover
    // read starts no further job. Draining last keeps background tasks from running on into the
    // destruction of the fixture.
    void TearDown() override {
        model.stopEngine();
        fake.succeed(); // frees a read that ignores its stop
        vexa::app::test::drainTasks();
    }
    // Only names the project file. Nothing here creates the Trip folder, so a test that needs it
    // on disk beforehand has to make it.
    void useProjectFile() { model.setProjectURL(folder.filePath(QStringLiteral("Trip/Trip.json"))); }
    QString analysis(const QString& name) const {
        return folder.filePath(QStringLiteral("Trip/analysis/") + name);
    }
    // Runs the event loop while it waits, for up to 20 seconds, and returns as soon as the count
    // matches. The job being read counts too: with A under way and B waiting the size is 2.
    bool waitForJobs(size_t count) {
        return QTest::qWaitFor([&] { return model.engineJobs().size() == count; }, 20000);
    }
    std::vector<QString> jobNames() const {
        std::vector<QString> names;
        for (const EngineJob& job : model.engineJobs())
            names.push_back(job.name);
        return names;
    }

    // Members are destroyed in reverse order, so the model goes before the fake that does its work
    // and before the folder it saves into.
    QTemporaryDir folder;
    FakeEngineWork fake;
    AppModel model;
    RideItem* a = nullptr;
    RideItem* b = nullptr;
    RideItem* c = nullptr;
    EngineProfile bike = fakeBike();
};

// Fractions are cut down to whole percents, not rounded: 0.21 * 0.95 = 0.1995 is still 19 percent
// and is dropped as a repeat of 0.19, and 0.3 * 0.95 = 0.285 arrives as 0.28. A value that falls
// is passed on as well, since only a change counts.
TEST(EngineProgressRelay, WholePercentsOnlyWhenTheyChange) {
    std::vector<double> seen;
    EngineProgress progress([&](double f) { seen.push_back(f); });
    for (double fraction : {0.2, 0.21, 1.0, 0.4, 0.3})
        progress.send(fraction * 0.95);
    EXPECT_EQ(seen, (std::vector<double>{0.19, 0.95, 0.38, 0.28}));

    // A first value of 0 must get through although no percent was sent before it, and a NaN after
    // it must add nothing.
    std::vector<double> first;
    EngineProgress zero([&](double f) { first.push_back(f); });
    zero.send(0);
    zero.send(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(first, std::vector<double>{0.0});
}

TEST_F(EngineModel, QueueKeepsOrderAndOneJobPerRide) {
    model.analyzeEngine({a->id(), b->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    // A is already being read and C is named twice, so this request adds just one job, behind B.
    model.analyzeEngine({a->id(), c->id(), c->id()}, bike);
    EXPECT_EQ(jobNames(), (std::vector<QString>{"A", "B", "C"}));
    // Taken while the queue is busy, because the model lets go of its own handle once the last job
    // is done.
    const TaskHandle worker = model.engineTask();
    // Each answer must remove exactly one job: 2, 1 and then 0 are left.
    for (size_t done = 1; done <= 3; ++done) {
        fake.succeed();
        ASSERT_TRUE(waitForJobs(3 - done));
    }
    EXPECT_EQ(fake.reads(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(model.engineTask(), nullptr);
    EXPECT_NE(worker, nullptr);

    // An empty ride list still sets the project's bike, but queues nothing and starts no worker.
    model.analyzeEngine({}, fakeBike("Other"));
    EXPECT_EQ(model.projectBike()->name, "Other");
    EXPECT_TRUE(model.engineJobs().empty());
    EXPECT_EQ(model.engineTask(), nullptr);
}

TEST_F(EngineModel, JobProgressIsScaledAndStopsAt95) {
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    // Attached only after the read has begun, so the signals for queuing the job are not counted.
    QSignalSpy changes(&model, &AppModel::engineJobsChanged);
    fake.progress(0.2);
    fake.progress(0.21);
    // Waiting here lets the first step land before the next is sent. The signals counted below are
    // then 0.2 shown as 0.19 and 1.0 shown as 0.95; 0.21 stays within the same percent and gives
    // none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.engineJobs().front().progress > 0; }, 20000));
    fake.progress(1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.engineJobs().front().progress > 0.5; }, 20000));
    EXPECT_DOUBLE_EQ(model.engineJobs().front().progress, 0.95);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(EngineModel, SuccessSetsTheReadingCachesSavesShowsLanesAndToast) {
    useProjectFile();
    // Starts from a lane that has nothing to do with the engine, to show that rpm and gear are
    // added to the user's choice and do not replace it.
    model.setVisibleLanes({DataLaneKind::elevation});
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    ASSERT_NE(a->engine(), nullptr);
    EXPECT_EQ(a->engine()->profile, bike);
    ASSERT_TRUE(a->engine()->clip);
    // The clip keeps the bare file name, so /media/a/A.MP4 becomes A.MP4.
    EXPECT_EQ(a->engine()->clip->names, std::vector<std::string>{"A.MP4"});
    ASSERT_TRUE(model.engineEvidence());
    EXPECT_EQ(model.engineEvidence()->id, a->id());
    EXPECT_EQ(model.visibleLanes(),
              (std::set{DataLaneKind::elevation, DataLaneKind::rpm, DataLaneKind::gear}));
    EXPECT_EQ(model.toast(), QStringLiteral("Read the engine sound of A"));
    // The queue is empty before the write has necessarily finished, so the file can be read back
    // only after draining.
    vexa::app::test::drainTasks();
    EXPECT_EQ(EngineAnalysis::read(analysis(QStringLiteral("A.engine.json")).toStdString()), *a->engine());
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(EngineModel, FailureNamesTheRideAndTheQueueGoesOn) {
    model.analyzeEngine({a->id(), b->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    fake.fail("has no audio");
    // The start of a second read shows that the worker went on to B after the failure, and A's
    // error must still be standing at that point.
    ASSERT_TRUE(fake.waitForReads(2));
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Couldn't read the engine sound of A: has no audio"));
    EXPECT_EQ(a->engine(), nullptr);
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    EXPECT_NE(b->engine(), nullptr);
}

TEST_F(EngineModel, StopEmptiesAtOnceAndTheStoppedReadingShowsNothing) {
    useProjectFile();
    model.analyzeEngine({a->id(), b->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    model.stopEngine();
    // Checked with no event loop run in between: the stop itself has to clear the jobs and the
    // handle, without waiting for the read to end.
    EXPECT_TRUE(model.engineJobs().empty());
    EXPECT_EQ(model.engineTask(), nullptr);
    // Lets the read end, then delivers pending events and finishes background tasks. Without these
    // steps the checks below could pass merely because a late result had not arrived yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.running() == 0; }, 20000));
    QCoreApplication::processEvents();
    vexa::app::test::drainTasks();
    EXPECT_EQ(a->engine(), nullptr);
    EXPECT_FALSE(model.toast());
    EXPECT_FALSE(model.errorMessage());
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("Trip/analysis"))).exists());
}

TEST_F(EngineModel, AStoppedWorkerLeavesTheNewerWorkerAndItsJobsAlone) {
    // Keeps the first read of A running past stopEngine, so that the old and the new worker
    // overlap.
    fake.ignoreStops();
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    model.stopEngine();
    model.analyzeEngine({a->id(), b->id()}, bike);
    const TaskHandle newer = model.engineTask();
    ASSERT_NE(newer, nullptr);
    // The stopped read ends first: its clean-up must not touch the new queue.
    ASSERT_TRUE(fake.waitForReads(2));
    // Index 0 is the read of the stopped worker; the newer read of the same ride stays open.
    fake.succeed(0);
    // Its answer has been handed over once only the newer reading is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.running() == 1 && pendingTasks() == 1; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(jobNames(), (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(model.engineTask(), newer);
    EXPECT_EQ(a->engine(), nullptr);
    EXPECT_FALSE(model.toast());
    // One answer for the newer read of A and one for B. With the stopped read that makes the three
    // reads A, A, B.
    fake.succeed();
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    EXPECT_EQ(fake.reads(), (std::vector<std::string>{"A", "A", "B"}));
    EXPECT_NE(a->engine(), nullptr);
    EXPECT_NE(b->engine(), nullptr);
}

TEST_F(EngineModel, ARideRemovedBeforeItsTurnIsSkippedSilently) {
    model.analyzeEngine({a->id(), b->id(), c->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    // B is removed while it waits behind A. The second read must then be C's, and no error may
    // mention the missing ride.
    model.remove(b);
    fake.succeed();
    ASSERT_TRUE(fake.waitForReads(2));
    EXPECT_EQ(fake.reads().back(), "C");
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    EXPECT_FALSE(model.errorMessage());
}

// An infinite rev limit is refused before the work is called. The job still leaves the queue and
// reports its error like a failed read.
TEST_F(EngineModel, AnUnusableBikeIsNeverRead) {
    EngineProfile endless = bike;
    endless.maxRPM = std::numeric_limits<double>::infinity();
    model.analyzeEngine({a->id()}, endless);
    ASSERT_TRUE(waitForJobs(0));
    EXPECT_TRUE(fake.reads().empty());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Couldn't read the engine sound of A: ")));
}

TEST_F(EngineModel, ReadingWithoutProjectFileStaysInMemoryUntilSaved) {
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    // With no project file there is no folder to save into, so the ride has no engine file yet and
    // its reading lives only in the model.
    EXPECT_FALSE(model.engineFile(*a));
    useProjectFile();
    // Writes the reading held in memory now that a place for it is known, without reading the ride
    // again.
    model.saveEngineReadings();
    vexa::app::test::drainTasks();
    EXPECT_TRUE(QFile::exists(analysis(QStringLiteral("A.engine.json"))));
}

TEST_F(EngineModel, AFailedWriteIsReportedAndTheReadingStays) {
    useProjectFile();
    QDir().mkpath(folder.filePath(QStringLiteral("Trip")));
    // An ordinary file where the analysis folder should be makes the save fail. Its parent folder
    // must exist first, or the blocker itself could not be created.
    QFile blocker(folder.filePath(QStringLiteral("Trip/analysis")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    vexa::app::test::drainTasks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.errorMessage().has_value(); }, 20000));
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Couldn't save the engine reading: ")));
    // A failed save costs neither the reading in memory nor its success toast; only the error is
    // added.
    EXPECT_NE(a->engine(), nullptr);
    EXPECT_EQ(model.toast(), QStringLiteral("Read the engine sound of A"));
}

TEST_F(EngineModel, AFullDiskKeepsTheEarlierReadingAndNamesItsFile) {
    useProjectFile();
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    vexa::app::test::drainTasks();
    const QString file = analysis(QStringLiteral("A.engine.json"));
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    // An earlier reading of other values: one like the model's is not written again.
    JSON stored = JSON::parse(earlier.readAll().toStdString());
    earlier.close();
    // One second more is enough to make the stored reading differ from the model's, so that each
    // save below really attempts a write.
    stored["duration"] = stored["duration"].get<double>() + 1;
    const QByteArray old = QByteArray::fromStdString(stored.dump());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
    earlier.write(old);
    earlier.close();
    // The write is made to fail at different steps: twice in the data, once at the flush and once
    // at the sync. After each one the earlier file must be unchanged byte for byte, so a new
    // reading may not replace it before all these steps have succeeded.
    const format::FullDisk faults[] = {{format::FullDisk::At::data, 0},
                                       {format::FullDisk::At::data, 100},
                                       {format::FullDisk::At::flush, 0},
                                       {format::FullDisk::At::sync, 0}};
    for (const format::FullDisk& fault : faults) {
        // Cleared in every round, so that a message found below belongs to this fault and not to
        // the one before.
        model.setErrorMessage(std::nullopt);
        format::simulateFullDisk(fault);
        model.saveEngineReadings();
        vexa::app::test::drainTasks();
        // The result is kept and asserted only after the fault is switched off. A failing ASSERT
        // leaves the test at once and would otherwise leave the simulated full disk on for later
        // tests.
        const bool said = QTest::qWaitFor([&] { return model.errorMessage().has_value(); }, 20000);
        format::simulateFullDisk(std::nullopt);
        ASSERT_TRUE(said);
        EXPECT_TRUE(model.errorMessage()->contains(QStringLiteral("A.engine.json")))
            << model.errorMessage()->toStdString();
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), old);
        earlier.close();
    }
}

TEST_F(EngineModel, NewProjectStopsTheWorkerAndForgetsTheBikeAndEvidence) {
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    // Makes sure there is evidence to forget, or the check after newProject would prove nothing.
    ASSERT_TRUE(model.engineEvidence());
    model.newProject();
    EXPECT_FALSE(model.engineEvidence());
    EXPECT_FALSE(model.projectBike());
    EXPECT_EQ(model.engineTask(), nullptr);
}

TEST_F(EngineModel, SheetRequestsReplaceAndIgnoreEmptyLists) {
    model.askToAnalyzeEngine({a, b});
    ASSERT_TRUE(model.engineSheet());
    // Each accepted request gets a new id, which tells a replaced sheet from one left alone. The
    // empty request must keep this id, and the one for C must change it.
    const UUID first = model.engineSheet()->id;
    EXPECT_EQ(model.engineSheet()->rides, (std::vector<UUID>{a->id(), b->id()}));
    model.askToAnalyzeEngine({});
    EXPECT_EQ(model.engineSheet()->id, first);
    model.askToAnalyzeEngine({c});
    EXPECT_NE(model.engineSheet()->id, first);
    EXPECT_EQ(model.engineSheet()->rides, std::vector<UUID>{c->id()});
}

TEST_F(EngineModel, BikeChoicesPutAnUnsavedProjectBikeFirst) {
    const EngineProfile saved = fakeBike("Saved");
    model.settings().setBikes({saved});
    model.setProjectBike(fakeBike("Project"));
    ASSERT_EQ(model.bikeChoices().size(), 2u);
    EXPECT_EQ(model.bikeChoices().front().name, "Project");
    // Same id as the saved bike but another name. Bikes are matched by id, so the list holds one
    // entry, and it is the saved version and not the renamed one.
    EngineProfile sameID = saved;
    sameID.name = "Renamed";
    model.setProjectBike(sameID);
    EXPECT_EQ(model.bikeChoices(), std::vector<EngineProfile>{saved});
    // Empties the bike list again, so the saved bike does not stay behind in the settings.
    model.settings().setBikes({});
}

TEST_F(EngineModel, CachedEvidenceIsHandedOutWithoutARead) {
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    std::shared_ptr<const EngineEvidence> given;
    // There is no wait before the check, so the callback has to run inside the call when the cache
    // covers the bike. It receives the very object the model holds, not an equal one.
    model.evidence(*a, bike, [&](std::shared_ptr<const EngineEvidence> e) { given = std::move(e); });
    EXPECT_EQ(given, model.engineEvidence()->evidence);
    EXPECT_EQ(fake.reads().size(), 1u);
    EXPECT_FALSE(model.evidenceLoading());
}

// Two requests for one ride share a single read: one callback is answered with null at once, the
// other gets the evidence when the read ends.
TEST_F(EngineModel, UncoveredBikeReadsAgainWithProgressAndOneReadPerRide) {
    int answers = 0;
    std::vector<std::shared_ptr<const EngineEvidence>> given;
    const auto collect = [&](std::shared_ptr<const EngineEvidence> e) {
        ++answers;
        given.push_back(std::move(e));
    };
    model.evidence(*a, bike, collect);
    model.evidence(*a, bike, collect);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(given.front(), nullptr);
    ASSERT_TRUE(model.evidenceLoading());
    EXPECT_EQ(model.evidenceLoading()->id, a->id());
    ASSERT_TRUE(fake.waitForReads(1));
    fake.progress(0.5);
    // This progress is shown as sent, unlike that of a queued job, which is scaled by 0.95.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.evidenceLoading()->progress == 0.5; }, 20000));
    fake.succeed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 2; }, 20000));
    ASSERT_NE(given.back(), nullptr);
    EXPECT_FALSE(model.evidenceLoading());
    EXPECT_EQ(model.engineEvidence()->evidence, given.back());
}

TEST_F(EngineModel, RetuneKeepsTheClipAndSkipsEvidenceThatDoesNotCoverTheBike) {
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    const auto clip = a->engine()->clip;
    EngineTuning tuning;
    tuning.smoothing = 0.9;
    bool done = false;
    // The cached evidence covers this bike, so only the tuning is worked out anew: the clip stays
    // the same and the read count stays at 1.
    model.retune(*a, bike, tuning, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_EQ(a->engine()->tuning.smoothing, 0.9);
    EXPECT_EQ(a->engine()->clip, clip);
    EXPECT_EQ(fake.reads().size(), 1u);

    // A bike the cache does not cover reads again; evidence that still does not cover it is not tracked.
    fake.coverRange(2000, 3000);
    const int tracks = fake.tracks();
    done = false;
    model.retune(*a, fakeBike("Revvy", 1500, 40000), tuning, [&] { done = true; });
    ASSERT_TRUE(fake.waitForReads(2));
    fake.succeed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    // The callback has run although tracking was skipped, so a caller waiting for it is not left
    // hanging, and the ride keeps the reading made for the earlier bike.
    EXPECT_EQ(fake.tracks(), tracks);
    EXPECT_EQ(a->engine()->profile, bike);
}

TEST_F(EngineModel, AStoppedRetuneChangesNothing) {
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    const auto before = a->engine();
    bool done = false;
    EngineTuning tuning;
    tuning.gearTrust = 0.1;
    model.retune(*a, bike, tuning, [&] { done = true; });
    // No events are processed between start and stop. The callback must still run for a stopped
    // retune, while the ride keeps its earlier reading.
    model.stopRetune(*a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_EQ(a->engine(), before);
}

TEST_F(EngineModel, ANewerRetuneOfTheRideReplacesTheOneUnderWay) {
    model.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(fake.waitForReads(1));
    fake.succeed();
    ASSERT_TRUE(waitForJobs(0));
    int done = 0;
    std::vector<double> landed;
    // Connected after the first analysis, so only readings set by the retunes are recorded. Both
    // callbacks run, yet 0.9 is the one value that may land.
    QObject::connect(a, &RideItem::engineChanged, &model,
                     [&] { landed.push_back(a->engine()->tuning.gearTrust); });
    EngineTuning older;
    older.gearTrust = 0.1;
    EngineTuning newer;
    newer.gearTrust = 0.9;
    model.retune(*a, bike, older, [&] { ++done; });
    model.retune(*a, bike, newer, [&] { ++done; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 20000));
    EXPECT_EQ(landed, std::vector<double>{0.9});
}

TEST_F(EngineModel, RidesWhoseFirstFilesShareANameGetFilesOfTheirOwn) {
    useProjectFile();
    RideItem* first = rideItem(model, "GX010001", "/media/card1/GX010001.MP4");
    RideItem* second = rideItem(model, "GX010001", "/media/card2/GX010001.MP4");
    // A ride with no file is named from its title, and this one tries to climb out of the folder.
    // The file must still end up directly in Trip/analysis.
    RideItem* loose = rideItem(model, "../../escape", "");
    vexa::app::test::ModelSeed::setRides(model, {a, first, second, loose});
    // The tag is the first 8 hex digits of the SHA-256 of the whole path, so equal file names in
    // card1 and card2 get different tags.
    const auto tagOf = [](const char* path) {
        return QString::fromLatin1(
            QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(8));
    };
    // No other ride has a first file called A.MP4, so the plain name is enough; the two GX010001
    // rides both get a tag.
    EXPECT_EQ(*model.engineFile(*a), analysis(QStringLiteral("A.engine.json")));
    EXPECT_EQ(*model.engineFile(*first),
              analysis(QStringLiteral("GX010001-") + tagOf("/media/card1/GX010001.MP4") + ".engine.json"));
    EXPECT_EQ(*model.engineFile(*second),
              analysis(QStringLiteral("GX010001-") + tagOf("/media/card2/GX010001.MP4") + ".engine.json"));
    EXPECT_EQ(QFileInfo(*model.engineFile(*loose)).absolutePath(),
              folder.filePath(QStringLiteral("Trip/analysis")));
    // Lists both possible names, the tagged one first, even though engineFile settles on the plain
    // one for this ride.
    EXPECT_EQ(model.engineFiles(*a), (QStringList{analysis("A-" + tagOf("/media/a/A.MP4") + ".engine.json"),
                                                  analysis("A.engine.json")}));
}

TEST(BikeFileReading, BikeFilesAreReadWithinLimits) {
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so its bytes are on hand before readBikeFile
    // opens the path.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const EngineProfile bike = fakeBike();
    const QByteArray good = QByteArray::fromStdString(bike.toJSON().dump());
    EXPECT_EQ(readBikeFile(write("good.json", good)), bike);
    JSON zero = bike.toJSON();
    // Well-formed JSON with a value no bike can have: parsing alone is not enough for a file to be
    // accepted.
    zero["cylinders"] = 0;
    EXPECT_FALSE(readBikeFile(write("zero.json", QByteArray::fromStdString(zero.dump()))));
    // Trailing spaces keep the JSON valid, so size is the only ground for refusing it. The file
    // exceeds the limit by the length of the good text.
    EXPECT_FALSE(readBikeFile(write("huge.json", good + QByteArray(qint64(BikeFile::maxBytes), ' '))));
    EXPECT_FALSE(readBikeFile(write("junk.json", "{\"id\":")));
    EXPECT_FALSE(readBikeFile(dir.filePath("missing.json")));
}

} // namespace
