/*
 * Checks that a project survives the way from AppModel to ProjectDocument to bytes on disk and
 * back. Most tests fill a model from media files, encode its document, open that in a second model
 * and compare the two encodings, so a value lost or changed on either way shows as a difference.
 * Files are moved out of their folder and back to play a drive that is away, and some documents
 * are built by hand with values out of range. Opens and imports end through a callback, so the
 * model is looked at only after openToEnd, runToEnd or a wait has returned.
 */
#include "CoreTestMedia.h"
#include "RideData/RideEngine.h"
#include "app/Core/AppModel.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"
#include "platform/format/AtomicFile.h"
#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <thread>

using namespace vexa;
using namespace vexa::app;
using vexa::app::test::openToEnd;
using vexa::app::test::ProjectMedia;
using vexa::app::test::runToEnd;

namespace {

// Only x differs between the framings used here (0.2, -0.1, 0.3 and so on), so one that ends up
// with the wrong owner changes the encoded bytes.
Framing framing(double x) {
    return Framing{x, 0, 1.5};
}

// A set holds framings by frame shape. 1920 by 1080 is 1.78 to two places, the form of key in the
// JSON written by hand further down.
FramingSet framings(double x) {
    FramingSet set;
    set.setFraming(1920, 1080, framing(x));
    return set;
}

// A project with something in every part of the document: rides (one linked
// to an activity), photos, clips with transitions and framings, a comparison
// with marks, music, a look and a bike.
void buildProject(AppModel& model, const ProjectMedia& media) {
    // An ASSERT returns from the function it stands in, so a failure here ends only this helper,
    // and the calling test runs on with a model that is half built.
    ASSERT_TRUE(
        runToEnd([&](AppModel::Done done) { model.importURLs(media.all(), false, std::move(done)); }));
    // These are counts of items, not files: the first ride is two chapter files that the import
    // joins into one ride.
    ASSERT_EQ(model.rides().size(), 2);
    ASSERT_EQ(model.photos().size(), 2);
    ASSERT_EQ(model.activities().size(), 1);
    ASSERT_TRUE(model.music());
    RideItem* first = model.rides()[0];
    RideItem* second = model.rides()[1];
    ActivityItem* activity = model.activities()[0];
    activity->setTimeShift(30);
    ActivityAlignment alignment;
    alignment.offset = 42.5;
    alignment.method = ActivityAlignment::Method::manual;
    // The link names the activity by its id. The document has no use for that id and stores the
    // activity's place in its list instead, which is 0 here.
    first->apply(DataLink{activity->id(), alignment}, activity->activity(), UnitSystem::metric);
    first->setClip({0.5, 3.25});
    first->setFramings(framings(0.2));
    ImageAdjustments warm;
    warm.temperature = 20;
    first->setAdjust(warm);
    second->setClockCorrection(-3600);
    PhotoItem* photo = model.photos()[0];
    photo->setDuration(5.5);
    photo->setSlowZoom(false);
    photo->setFramings(framings(-0.1));
    ImageAdjustments bright;
    bright.exposure = 0.5;
    photo->setAdjust(bright);

    // A ride, a photo and a ride make three clips. The transitions at 1 and 2 and the framings at
    // 2 address them by index, so the clips have to be added first.
    model.addToTimeline(*first, false);
    model.addToTimeline(*photo);
    model.addToTimeline(*second, false);
    model.setTransition(ClipTransition::make(TransitionKind::whip, 0.6), 1);
    model.setTransition(ClipTransition::make(TransitionKind::flash, 0.4), 2);
    model.updateClip(model.timeline()[2].id, [](TimelineClip& clip) { clip.framings = framings(0.3); });

    // Side A is the second ride and side B the first, so the document must hold 1 for a. Swapped
    // sides, or an index that falls back to 0, would not pass.
    model.setCompareAID(second->id());
    model.setCompareBID(first->id());
    model.setNameA(QStringLiteral("Anna"));
    model.setNameB(QStringLiteral("Ben"));
    model.setCompareMode(CompareMode::positionLocked);
    model.setCompareSync(RideAlignment::Method::manual);
    // The later mark goes in first. After a reopen the test below finds 0.5 at the front, so the
    // marks are put in the order of their a value on the way.
    model.setCompareMarks({SyncMark(2, 1.5), SyncMark(0.5, 0.25)});
    model.setCompareFramings({framings(0.1), FramingSet{}});
    model.setCompareLayout(LayoutChoice::stacked);

    ImageAdjustments look;
    look.saturation = 15;
    model.setLook(look);
    model.setPresetID("instagram-reel");
    // The length of this transition, 0.8, is what the document holds as its crossfade.
    model.setDefaultTransition(ClipTransition::make(TransitionKind::dissolve, 0.8));
    model.setStartFade(1.5);
    model.setEndFade(2);
    model.setMontageMetrics(MontageMetrics::sinceRideStart);
    MusicSettings music = model.musicSettings();
    music.volume = 0.7;
    music.offset = 1.25;
    model.setMusicSettings(music);
    EngineProfile bike = EngineProfile::fourStrokeTwin();
    bike.name = "Trail twin";
    model.setProjectBike(bike);
    OverlayConfig overlay = model.overlay();
    overlay.units = UnitSystem::metric;
    model.setOverlay(overlay);
}

// The project gets a Trip folder of its own beside the media. create_directories accepts a folder
// that is already there, so calling this twice in one test is fine.
QString projectFile(const vexa::test::TemporaryFolder& folder) {
    std::filesystem::create_directories(folder / "Trip");
    return QString::fromStdString((folder / "Trip" / "Trip.json").string());
}

// A rename keeps the file's name and contents and changes only its folder, which must exist
// already. If it fails it throws, which fails the test on the spot.
void moveFile(const QString& from, const std::filesystem::path& folder) {
    const std::filesystem::path source(from.toStdString());
    std::filesystem::rename(source, folder / source.filename());
}

// Takes the path the file had at first, not the one it has now, and looks for the file by its name
// in the folder. Two files of one name could therefore not be away in the same folder together.
void moveBack(const QString& to, const std::filesystem::path& folder) {
    const std::filesystem::path target(to.toStdString());
    std::filesystem::rename(folder / target.filename(), target);
}

TEST(ProjectDocument, AnOpenedProjectWritesTheSameDocumentByteForByte) {
    vexa::test::TemporaryFolder folder;
    const ProjectMedia media(folder.path());
    AppModel model;
    buildProject(model, media);
    // The argument says whether bookmarks go into the document. Without them the bytes hold only
    // the edits and paths, and can be compared between models.
    const ProjectDocument document = model.makeDocument(false);
    const std::string bytes = document.encoded();
    ASSERT_EQ(document.rides.size(), 2u);
    EXPECT_EQ(document.rides[0].activity, 0);
    EXPECT_EQ(document.timeline.size(), 3u);
    EXPECT_EQ(document.crossfade, 0.8);
    ASSERT_TRUE(document.compare);
    EXPECT_EQ(document.compare->layout, "Stacked");
    EXPECT_EQ(document.compare->a, 1);

    const QString file = projectFile(folder);
    document.write(file.toStdString());
    // The second ride has an engine reading of its own; the first one a reading of another length.
    model.setProjectURL(file);
    // The reading's path is asked for after the project URL is set, and the reopened model is
    // given the same URL, so it looks for the readings where they are written here.
    for (RideItem* ride : model.rides()) {
        EngineAnalysis reading;
        reading.clip = RideEngine::clip(*ride->cameraRide());
        reading.duration = ride->cameraRide()->duration();
        // One more than the ride's real duration makes this reading one of another recording as
        // far as the open can tell, so the first ride must come back without an engine. The second
        // ride's reading matches and is taken.
        if (ride == model.rides()[0]) reading.clip->duration += 1;
        reading.rate = 10;
        const std::filesystem::path readingFile = model.engineFile(*ride)->toStdString();
        std::filesystem::create_directories(readingFile.parent_path());
        reading.write(readingFile);
    }
    AppModel reopened;
    ASSERT_TRUE(openToEnd(reopened, ProjectDocument::read(file.toStdString()), file));
    // Equal bytes cover what the document holds. The checks after this one are for what it can't
    // show: the edited flag, the error, the selection and the readings that lie in files of their
    // own.
    EXPECT_EQ(reopened.makeDocument(false).encoded(), bytes);
    EXPECT_FALSE(reopened.isEdited());
    EXPECT_FALSE(reopened.errorMessage());
    EXPECT_EQ(reopened.projectURL(), file);
    ASSERT_EQ(reopened.rides().size(), 2);
    EXPECT_TRUE(reopened.rides()[0]->link());
    EXPECT_EQ(reopened.compareMarks().front().a, 0.5);
    EXPECT_FALSE(reopened.compareMarking());
    ASSERT_TRUE(reopened.music());
    EXPECT_EQ(reopened.musicSettings().offset, 1.25);
    EXPECT_EQ(reopened.selectedRideID(), reopened.rides()[0]->id());
    EXPECT_EQ(reopened.selectedClipID(), reopened.timeline()[0].id);
    EXPECT_FALSE(reopened.rides()[0]->engine());
    ASSERT_TRUE(reopened.rides()[1]->engine());
    vexa::app::test::drainTasks(); // the ride with the reading follows from the thread pool
    // The item has its reading as soon as the open ends, but the ride that carries it in its
    // extras is made on the thread pool. Without the drain above, this could still see the ride
    // from before.
    EXPECT_EQ(reopened.rides()[1]->ride()->extras().engine, *reopened.rides()[1]->engine());
}

// A document is made at every save and every edit's comparison: the
// framings in it are the model's own, not copies of them.
TEST(ProjectDocument, TheDocumentSharesTheModelsFramings) {
    vexa::test::TemporaryFolder folder;
    const ProjectMedia media(folder.path());
    AppModel model;
    buildProject(model, media);
    const ProjectDocument document = model.makeDocument(true);
    // Each pair holds addresses inside the document and inside the model, so neither may be
    // changed while the loop runs.
    const std::vector<std::pair<const std::optional<FramingSet>*, const FramingSet*>> pairs = {
        {&document.rides[0].framings, &model.rides()[0]->framings()},
        {&document.photos[0].framings, &model.photos()[0]->framings()},
        {&document.timeline[2].framings, &model.timeline()[2].framings},
    };
    for (const auto& [made, kept] : pairs) {
        ASSERT_TRUE(made->has_value());
        // The addresses are compared, not the contents: an equal set at another address would be a
        // copy, and a copy is what this test rules out.
        EXPECT_EQ(&(*made)->byShape(), &kept->byShape());
    }
}

// A save copies the model's state on the main thread and makes the document
// of it in its task, the bookmarks that ask the disk about each file too: on
// the other thread it makes the document the model had when copied, entries
// of missing files included, whatever the model became meanwhile.
TEST(ProjectDocument, ASnapshotMakesTheDocumentOnAnotherThreadAsTheModelHadIt) {
    vexa::test::TemporaryFolder folder;
    const ProjectMedia media(folder.path());
    AppModel built;
    buildProject(built, media);
    const QString file = projectFile(folder);
    built.makeDocument(true).write(file.toStdString());
    // The second ride and a photo are away: the open keeps their entries, bookmarks and all.
    const std::filesystem::path away = folder / "away";
    std::filesystem::create_directories(away);
    moveFile(media.secondRide.front(), away);
    moveFile(media.photoB, away);
    AppModel model;
    ASSERT_TRUE(openToEnd(model, ProjectDocument::read(file.toStdString()), file));
    ASSERT_EQ(model.unloaded().rides.size(), 1u);
    ASSERT_EQ(model.unloaded().photos.size(), 1u);
    ASSERT_EQ(model.rides().size(), 1);
    // Both expected texts are made before the snapshot and before any edit, from the model just as
    // it was opened. The loaded ride is entry 0 and the missing one entry 1, the order they had in
    // the file.
    const ProjectDocument expected = model.makeDocument(true);
    ASSERT_TRUE(expected.rides[0].bookmarks);
    ASSERT_TRUE(expected.rides[1].bookmarks) << "the missing ride's stored bookmarks";
    ASSERT_TRUE(expected.music && expected.music->bookmark);
    const std::string withBookmarks = expected.encoded();
    const std::string without = model.makeDocument(false).encoded();
    // If the two texts were equal, the checks at the end could not tell whether the snapshot heeds
    // its bookmark argument.
    ASSERT_NE(withBookmarks, without);

    // From here on the snapshot must stand alone. The edits below reach a photo, its framings, the
    // timeline, a name, the marks and a ride, so a part that the snapshot only pointed to would
    // show up changed.
    const DocumentSnapshot snapshot = model.documentSnapshot();
    PhotoItem* photo = model.photos().front();
    photo->setDuration(9);
    photo->setFramings(framings(0.4));
    model.deleteClip(model.timeline().back().id);
    model.setNameA(QStringLiteral("Changed"));
    model.setCompareMarks({});
    // A QPointer turns null by itself when its object is deleted, which is how the test can tell
    // that the ride item is really gone.
    const QPointer<RideItem> ride = model.rides().front();
    model.remove(ride);
    // Objects given to deleteLater are deleted when their posted event is delivered. No event loop
    // runs at this point, so the event is sent by hand; otherwise the item would still be alive at
    // the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(ride) << "the ride item is gone; the snapshot holds its ride";

    std::string made;
    std::string madeWithout;
    // The worker writes to two strings of this function by reference. They are read only after the
    // join, and the model is left alone while the worker runs.
    std::thread worker([&] {
        made = snapshot.document(true).encoded();
        madeWithout = snapshot.document(false).encoded();
    });
    worker.join();
    EXPECT_EQ(made, withBookmarks);
    EXPECT_EQ(madeWithout, without);
    // The model's own document has to differ by now; if it did not, the edits would have proved
    // nothing about the snapshot.
    EXPECT_NE(model.makeDocument(true).encoded(), withBookmarks);
}

TEST(ProjectDocument, FilesOnAMissingDriveAreKeptAndWrittenBack) {
    vexa::test::TemporaryFolder folder;
    const ProjectMedia media(folder.path());
    AppModel model;
    buildProject(model, media);
    // The text to compare with is made without bookmarks, while the file is written with them, as
    // the open may need them to look for the files.
    const std::string bytes = model.makeDocument(false).encoded();
    const QString file = projectFile(folder);
    model.makeDocument(true).write(file.toStdString());

    // The second ride, one photo, the activity and the song go away.
    const std::filesystem::path away = folder / "away";
    std::filesystem::create_directories(away);
    // One file of each kind goes, while the first ride and the first photo stay, so each list but
    // the song's and the activity's is left with one loaded and one missing entry.
    const QStringList gone = {media.secondRide.front(), media.photoB, media.activity, media.song};
    for (const QString& path : gone)
        moveFile(path, away);

    AppModel opened;
    ASSERT_TRUE(openToEnd(opened, ProjectDocument::read(file.toStdString()), file));
    // The names come by kind, activities, then rides, photos and music, and not in the order in
    // which the files were moved.
    EXPECT_EQ(
        opened.errorMessage(),
        QStringLiteral("Couldn't open Activity.fit, GX010002.MP4, b.png, Sunrise.wav. Is the SD card or "
                       "drive connected?"));
    EXPECT_EQ(opened.rides().size(), 1);
    EXPECT_EQ(opened.photos().size(), 1);
    EXPECT_TRUE(opened.activities().isEmpty());
    EXPECT_FALSE(opened.music());
    // The clips of the missing ride stay where they were but make no segment.
    EXPECT_EQ(opened.timeline().size(), 3u);
    // The timeline still has three clips, but the one of the missing ride has nothing to play,
    // which leaves two for the montage.
    EXPECT_EQ(opened.montageRecipe().clips.size(), 2u);
    // Missing entries must be written back at their old places. The clips and the comparison refer
    // to rides by index, so an entry that moved or fell out would turn those numbers into other
    // rides.
    EXPECT_EQ(opened.makeDocument(false).encoded(), bytes);
    EXPECT_FALSE(opened.isEdited());

    // Saved while the drive is away, then opened with it back: nothing is lost.
    opened.makeDocument(true).write(file.toStdString());
    for (const QString& path : gone)
        moveBack(path, away);
    AppModel again;
    ASSERT_TRUE(openToEnd(again, ProjectDocument::read(file.toStdString()), file));
    EXPECT_FALSE(again.errorMessage());
    EXPECT_EQ(again.rides().size(), 2);
    EXPECT_EQ(again.photos().size(), 2);
    EXPECT_EQ(again.activities().size(), 1);
    EXPECT_TRUE(again.music());
    // The first ride was loaded and saved while its activity was away. The link still has to be in
    // that save for the ride to be lined up again here.
    EXPECT_TRUE(again.rides()[0]->link());
    EXPECT_EQ(again.makeDocument(false).encoded(), bytes);
}

// A clip has no name to be found by in its file: the keys this editor does not
// know stay with it through an edit and a move, and go to no other clip.
TEST(ProjectDocument, AnEditedClipKeepsTheKeysTheEditorDoesNotKnow) {
    vexa::test::TemporaryFolder folder;
    const QString file = projectFile(folder);
    // The note stands at two depths, on the clip itself and on a framing inside it, since each
    // level has to carry its unknown keys along.
    const JSON riderNote = {{"text", "Kept by the rider"}, {"count", 3}};
    const JSON framings = {
        {"byShape", {{"1.78", {{"x", 0.1}, {"y", 0}, {"zoom", 1.5}, {"riderNote", riderNote}}}}}};
    // The ride's file is never made. The open keeps the clips of a missing ride on the timeline,
    // so no media is needed to edit and move them.
    const JSON stored = {
        {"rides", {{{"paths", {(folder / "away" / "GX010001.MP4").string()}}}}},
        {"timeline",
         {{{"ride", 0}, {"start", 0}, {"end", 4}, {"framings", framings}, {"riderNote", riderNote}},
          {{"ride", 0}, {"start", 4}, {"end", 8}}}}};
    vexa::format::writeFileAtomically(file.toStdString(), stored.dump());
    AppModel model;
    ASSERT_TRUE(openToEnd(model, ProjectDocument::read(file.toStdString()), file));
    ASSERT_EQ(model.timeline().size(), 2u);
    // The clip is followed by its id, as the move takes it from index 0 to index 1.
    const UUID noted = model.timeline()[0].id;
    model.updateClip(noted, [](TimelineClip& clip) { clip.end = 3; });
    model.moveClip(noted, 1);
    model.makeDocument(true).write(file.toStdString());

    // The saved file is read as plain JSON because the unknown keys are visible there whatever the
    // document type makes of them.
    const JSON saved = JSON::parse(vexa::format::readWholeFile(file.toStdString(), 1 << 20));
    const JSON& moved = saved["timeline"][1];
    EXPECT_EQ(moved["end"], 3);
    EXPECT_EQ(moved["riderNote"], riderNote);
    EXPECT_EQ(moved["framings"]["byShape"]["1.78"]["riderNote"], riderNote);
    // If the unknown keys were matched by position, the note would now sit on the clip at 0, the
    // one that never had it.
    EXPECT_FALSE(saved["timeline"][0].contains("riderNote"));
}

TEST(ProjectDocument, ImportingAMissingRidesFilesBringsBackTheKeptRide) {
    vexa::test::TemporaryFolder folder;
    const ProjectMedia media(folder.path());
    AppModel model;
    buildProject(model, media);
    // A trim from 1.0 to 2.5 that the import would not give by itself, so finding it later shows
    // that the stored edit came back.
    model.rides()[1]->setClip({1.0, 2.5});
    const std::string bytes = model.makeDocument(false).encoded();
    const QString file = projectFile(folder);
    model.makeDocument(true).write(file.toStdString());
    const std::filesystem::path away = folder / "away";
    std::filesystem::create_directories(away);
    moveFile(media.secondRide.front(), away);

    AppModel opened;
    ASSERT_TRUE(openToEnd(opened, ProjectDocument::read(file.toStdString()), file));
    ASSERT_EQ(opened.unloaded().rides.size(), 1u);
    // The id is noted while the ride is still missing. The clips refer to the ride by it, so the
    // ride that is imported later has to take over this same id.
    const UUID kept = opened.unloaded().rides.front().id;
    moveBack(media.secondRide.front(), away);
    ASSERT_TRUE(runToEnd(
        [&](AppModel::Done done) { opened.importURLs({media.secondRide.front()}, false, std::move(done)); }));
    ASSERT_EQ(opened.rides().size(), 2);
    EXPECT_TRUE(opened.unloaded().rides.empty());
    const RideItem* back = opened.item(kept);
    ASSERT_NE(back, nullptr) << "the ride takes the kept entry's place, edits and clips included";
    EXPECT_EQ(back->clipStart(), 1.0);
    EXPECT_EQ(back->clipEnd(), 2.5);
    EXPECT_EQ(back->clockCorrection(), -3600);
    // All three clips are in the montage again, with nothing done to the timeline: the clip of the
    // kept ride finds its ride by id.
    EXPECT_EQ(opened.montageRecipe().clips.size(), 3u);
    EXPECT_EQ(opened.makeDocument(false).encoded(), bytes);
}

TEST(ProjectDocument, ASongThatDoesNotLoadIsNamedWithTheOthers) {
    vexa::test::TemporaryFolder folder;
    const auto broken = folder / "Broken.mp3";
    {
        // The inner block ends the QFile's life, which flushes and closes it, so that the open
        // below reads the whole text.
        QFile out(QString::fromStdString(broken.string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a song at all");
    }
    ProjectDocument document;
    document.music = ProjectDocument::MusicEntry{broken.string(), std::nullopt, MusicSettings()};
    // This ride fails in another way than the song: its file does not exist, while the song's file
    // is there but can't be decoded. Both end up in one message, the ride first.
    document.rides.push_back({});
    document.rides.back().paths = {(folder / "GX010009.MP4").string()};
    AppModel model;
    ASSERT_TRUE(openToEnd(model, document));
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("Couldn't open GX010009.MP4, Broken.mp3. Is the SD card or drive connected?"));
    // A song that did not load still goes into the document, so a save at this point does not lose
    // it.
    EXPECT_EQ(model.makeDocument(false).music->path, broken.string());
}

TEST(ProjectDocument, ANewerOpenWinsAndImportsWaitForTheOpen) {
    vexa::test::TemporaryFolder folder;
    const ProjectMedia media(folder.path());
    AppModel model;
    buildProject(model, media);
    const ProjectDocument full = model.makeDocument(false);
    ProjectDocument small;
    small.photos.push_back({media.photoA.toStdString(), std::nullopt, 3.0, true, std::nullopt, std::nullopt});

    AppModel target;
    bool firstDone = false;
    // This open is only started, not waited for, so the one that follows overtakes it while it is
    // under way.
    target.open(full, std::nullopt, [&firstDone] { firstDone = true; });
    ASSERT_TRUE(openToEnd(target, small));
    // The overtaken open ends too, so whoever waits on it goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstDone; }, 20000));
    // The overtaken open had two rides to bring. None may turn up, not even after its callback has
    // run, and the import count has to be back at 0.
    EXPECT_TRUE(target.rides().isEmpty());
    EXPECT_EQ(target.photos().size(), 1);
    EXPECT_EQ(target.importing(), 0);

    bool imported = false;
    bool opened = false;
    target.open(small, std::nullopt, [&opened] { opened = true; });
    // On ending, the import records whether the open had ended before it. Had the import gone
    // first, opened would still be false, imported would stay false and the wait would time out.
    target.importURLs({media.photoB}, false, [&] { imported = opened; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return imported; }, 20000));
    EXPECT_EQ(target.photos().size(), 2);
}

// The activity files are read side by side: however their reads end, the
// loaded ones list in the document's order and the missing ones are named in
// it, and a ride lined up with one shares that item's activity, not a copy.
TEST(ProjectDocument, ActivitiesReadSideBySideKeepTheDocumentsOrder) {
    vexa::test::TemporaryFolder folder;
    const ProjectMedia media(folder.path());
    // A large and a small file in turn, so later reads may end first; two are missing.
    const std::vector<std::string> fixtures = {"fit/garmin-edge-500-activity.fit", "fit/Activity.fit"};
    // Entries 3 and 6 get no file but are listed in the document all the same, so nine entries
    // give seven loaded activities.
    const std::set<size_t> missing = {3, 6};
    ProjectDocument document;
    std::vector<std::string> expected;
    for (size_t i = 0; i < 9; ++i) {
        const std::string name = "activity" + std::to_string(i) + ".fit";
        if (!missing.contains(i)) {
            std::filesystem::copy_file(vexa::test::fixture(fixtures[i % 2]), folder / name);
            expected.push_back(name);
        }
        document.activities.push_back({(folder / name).string(), std::nullopt, std::nullopt});
    }
    ProjectDocument::RideEntry ride;
    for (const QString& chapter : media.firstRide)
        ride.paths.push_back(chapter.toStdString());
    // The index counts the document's entries, missing ones included. Entry 8 is the last and
    // lands at place 6 in the model, as two before it did not load; an index used on the loaded
    // list directly would point past its end.
    ride.activity = 8;
    ride.alignment = ActivityAlignment();
    ride.alignment->method = ActivityAlignment::Method::manual;
    document.rides = {ride};

    AppModel model;
    ASSERT_TRUE(openToEnd(model, document));
    vexa::app::test::drainTasks();
    std::vector<std::string> listed;
    for (const ActivityItem* activity : model.activities())
        listed.push_back(activity->url().filename().string());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(
        model.errorMessage(),
        QStringLiteral("Couldn't open activity3.fit, activity6.fit. Is the SD card or drive connected?"));
    const ActivityItem* last = model.activities().back();
    const RideItem* linked = model.rides().front();
    ASSERT_TRUE(linked->link());
    EXPECT_EQ(linked->link()->activityID, last->id());
    // Comparing the bare pointers proves that the ride and the item share one activity; equal
    // contents would not be enough.
    EXPECT_EQ(linked->ride()->extras().activity.get(), last->activity().get());
}

TEST(ProjectDocument, EmptyModelWritesDefaults) {
    AppModel model;
    const ProjectDocument document = model.makeDocument(true);
    EXPECT_TRUE(document.rides.empty());
    EXPECT_FALSE(document.music);
    EXPECT_FALSE(document.look);
    EXPECT_FALSE(document.startFade);
    EXPECT_EQ(document.crossfade, 0);
    // The comparison is written even when no ride is chosen: side a is empty, and the names, sync
    // and layout hold their defaults.
    ASSERT_TRUE(document.compare);
    EXPECT_FALSE(document.compare->a);
    EXPECT_EQ(document.compare->names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(document.compare->sync, RideAlignment::Method::gps);
    EXPECT_EQ(document.compare->layout, "Auto");
    EXPECT_FALSE(document.compare->framings);
}

TEST(ProjectDocument, RestoredMarksStayOnTheRide) {
    vexa::test::TemporaryFolder folder;
    const ProjectMedia media(folder.path());
    struct Case {
        double start, end;             // stored, past the end where d is added
        double expectStart, expectEnd; // likewise
        bool startPastEnd = false, endPastEnd = false, expectStartAtEnd = false, expectEndAtEnd = false;
    };
    // With d as the ride's duration: -3 to d + 5 is cut to 0 to d, d + 7 to d + 7.2 shrinks to
    // nothing at d, 2.5 to 1 runs backwards and gives the whole ride from 0 to d, and 1 to 2 stays
    // as it is.
    const std::vector<Case> cases = {
        {-3, 5, 0, 0, false, true, false, true},
        {7, 7.2, 0, 0, true, true, true, true},
        {2.5, 1, 0, 0, false, false, false, true},
        {1, 2, 1, 2},
    };
    for (const Case& c : cases) {
        // The first open, with no marks stored, is there to learn d. The same document then gets
        // the marks of the case and is opened in a fresh model, so nothing is left over from the
        // probe.
        AppModel probe;
        ProjectDocument document;
        ProjectDocument::RideEntry entry;
        entry.paths = {media.secondRide.front().toStdString()};
        document.rides.push_back(entry);
        ASSERT_TRUE(openToEnd(probe, document));
        const double d = probe.rides()[0]->ride()->duration();
        document.rides[0].clipStart = c.start + (c.startPastEnd ? d : 0);
        document.rides[0].clipEnd = c.end + (c.endPastEnd ? d : 0);
        AppModel model;
        ASSERT_TRUE(openToEnd(model, document));
        const RideItem& ride = *model.rides()[0];
        EXPECT_DOUBLE_EQ(ride.clipStart(), c.expectStartAtEnd ? d : c.expectStart) << c.start << " " << c.end;
        EXPECT_DOUBLE_EQ(ride.clipEnd(), c.expectEndAtEnd ? d : c.expectEnd) << c.start << " " << c.end;
    }
}

TEST(ProjectDocument, RideBookmarksAreAllOrNone) {
    vexa::test::TemporaryFolder folder;
    const ProjectMedia media(folder.path());
    AppModel model;
    ASSERT_TRUE(
        runToEnd([&](AppModel::Done done) { model.importURLs(media.firstRide, false, std::move(done)); }));
    ASSERT_EQ(model.rides().size(), 1);
    ASSERT_EQ(model.makeDocument(true).rides[0].bookmarks->size(), 2u);
    EXPECT_FALSE(model.makeDocument(false).rides[0].bookmarks);
    // One of the two chapters goes after the import. The ride keeps both paths, but its bookmarks
    // are dropped as a whole, since one bookmark beside two paths would not say which path it
    // belongs to.
    std::filesystem::remove(media.firstRide[1].toStdString());
    const auto entry = model.makeDocument(true).rides[0];
    EXPECT_EQ(entry.paths.size(), 2u);
    EXPECT_FALSE(entry.bookmarks);
}

} // namespace

namespace {

TEST(ProjectDocument, ReferencesToNothingAreDropped) {
    vexa::test::TemporaryFolder folder;
    const ProjectMedia media(folder.path());
    ProjectDocument document;
    ProjectDocument::RideEntry ride;
    ride.paths = {media.secondRide.front().toStdString()};
    // The document has no activities at all, so 7 points at nothing. The ride must load all the
    // same, only without a link.
    ride.activity = 7;
    ride.alignment = ActivityAlignment{};
    document.rides.push_back(ride);
    // Three of the four references fail: 99 is past the only ride, -1 is before it, and the
    // largest 64-bit number would go wrong if it were narrowed or added to before the range check.
    // Only the clip from 0.5 to 1.5 stays.
    document.timeline = {
        ProjectDocument::ClipEntry::rideClip(99, 0, 1),
        ProjectDocument::ClipEntry::rideClip(-1, 0, 1),
        ProjectDocument::ClipEntry::photoClip(std::numeric_limits<int64_t>::max(), 2, std::nullopt, true),
        ProjectDocument::ClipEntry::rideClip(0, 0.5, 1.5),
    };
    ProjectDocument::CompareEntry compare;
    // Each side is judged by itself: a refers to nothing and is cleared, while b is ride 0 and
    // stays.
    compare.a = std::numeric_limits<int64_t>::min();
    compare.b = 0;
    // One name where two are needed, five framing sets for two sides and an unknown layout all
    // fall back to the defaults: the name A, two empty sets and the automatic layout.
    compare.names = {"only one"};
    compare.framings = std::vector<FramingSet>(5);
    compare.layout = "Sideways";
    document.compare = compare;
    AppModel model;
    ASSERT_TRUE(openToEnd(model, document));
    ASSERT_EQ(model.rides().size(), 1);
    EXPECT_FALSE(model.rides()[0]->link());
    ASSERT_EQ(model.timeline().size(), 1u);
    EXPECT_EQ(model.timeline()[0].start, 0.5);
    EXPECT_FALSE(model.compareAID());
    EXPECT_EQ(model.compareBID(), model.rides()[0]->id());
    EXPECT_EQ(model.nameA(), QStringLiteral("A"));
    EXPECT_EQ(model.compareLayout(), LayoutChoice::automatic);
    EXPECT_EQ(model.compareFramings(), std::vector<FramingSet>(2));
    // References that lead nowhere are dropped without a word to the rider; the message is for
    // files that could not be opened.
    EXPECT_FALSE(model.errorMessage());
}

} // namespace
