/*
 * Imports media files from a temporary folder through AppModel and checks the rides, photos,
 * music, selection and messages that come of it. An import ends later than the call that starts
 * it, so the tests wait for its done callback before they look at the model. Thumbnails come later
 * still and are waited for on their own. Junk files with media extensions stand for the ones that
 * fail.
 */
#include "CoreTestMedia.h"
#include "Project/PhotoCache.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/support/QtPrinting.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using vexa::app::test::ProjectMedia;
using vexa::app::test::runToEnd;

namespace {

// True means the done callback came, not that the files were imported: imports that fail or only
// ask for a name end with it too.
bool importToEnd(AppModel& model, const QStringList& files, bool copy = false) {
    return runToEnd([&](AppModel::Done done) { model.importURLs(files, copy, std::move(done)); });
}

// The extension alone makes the importer take the file for a ride, photo, track or song; its
// contents then fail to be read as one.
QString writeJunk(const std::filesystem::path& file) {
    QFile out(QString::fromStdString(file.string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("definitely not media");
    return QString::fromStdString(file.string());
}

// The order of the members matters: the media are written into the folder, so it is made first,
// and the model is destroyed first, while the files are still there.
struct ImportFixture : testing::Test {
    vexa::test::TemporaryFolder folder;
    ProjectMedia media{folder.path()};
    AppModel model;
};

// Only the second of two chapters is given, and the ride still gets both. Giving both afterwards
// adds no ride, keeps the selection and never signals that an import is under way.
TEST_F(ImportFixture, OneChapterBringsTheWholeRecordingOnce) {
    ASSERT_TRUE(importToEnd(model, {media.firstRide[1]}));
    ASSERT_EQ(model.rides().size(), 1);
    EXPECT_EQ(model.rides()[0]->cameraRide()->chapters().size(), 2u);
    const auto selected = model.selectedRideID();
    QSignalSpy importing(&model, &AppModel::importingChanged);
    ASSERT_TRUE(importToEnd(model, media.firstRide));
    EXPECT_EQ(model.rides().size(), 1);
    EXPECT_EQ(model.selectedRideID(), selected);
    EXPECT_EQ(importing.count(), 0);
    EXPECT_EQ(model.importing(), 0);
}

TEST_F(ImportFixture, RidesAreSelectedAndFillTheComparison) {
    // A photo is selected beforehand, even one the model doesn't hold, so that the check below
    // shows the ride's selection clearing it.
    model.setSelectedPhotoID(UUID::random());
    ASSERT_TRUE(importToEnd(model, media.secondRide + media.firstRide + QStringList{media.photoA}));
    ASSERT_EQ(model.rides().size(), 2);
    // File-name order: GX010001 before GX010002.
    EXPECT_EQ(model.rides()[0]->cameraRide()->chapters().size(), 2u);
    // The last ride in name order is selected, although its file was given first.
    EXPECT_EQ(model.selectedRideID(), model.rides()[1]->id());
    EXPECT_FALSE(model.selectedPhotoID());
    EXPECT_EQ(model.compareAID(), model.rides()[0]->id());
    EXPECT_EQ(model.compareBID(), model.rides()[1]->id());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.rides()[1]->thumbnail().isNull(); }, 20000));
    EXPECT_LE(model.rides()[1]->thumbnail().width(), 320);
}

TEST_F(ImportFixture, AFailingRideBetweenTwoGoodOnesLeavesItsMessage) {
    const QString junk = writeJunk(folder / "GX010001_junk.MP4");
    ASSERT_TRUE(importToEnd(model, {media.firstRide[0], junk, media.secondRide[0]}));
    EXPECT_EQ(model.rides().size(), 2);
    // The good ride that follows the junk one must not wipe its message.
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("GX010001_junk.MP4: ")))
        << model.errorMessage()->toStdString();
    EXPECT_EQ(model.importing(), 0);
}

TEST_F(ImportFixture, PhotosComeInNameOrderAndFailuresAreNamedTogether) {
    const QString broken = writeJunk(folder / "y.jpg");
    ASSERT_TRUE(importToEnd(model, {media.photoB, broken, media.photoA}));
    ASSERT_EQ(model.photos().size(), 2);
    EXPECT_EQ(model.photos()[0]->photo()->url().filename(), "a.jpg");
    EXPECT_EQ(model.selectedPhotoID(), model.photos()[1]->id());
    // A single failure is told in one line without a heading; the heading with a count comes with
    // several.
    EXPECT_EQ(model.errorMessage(), QStringLiteral("y.jpg: it can't be read as a photo."));
    // With the selection cleared, importing a photo already listed shows both effects: it isn't
    // added twice, but it is selected.
    model.setSelectedPhotoID(std::nullopt);
    ASSERT_TRUE(runToEnd([&](AppModel::Done done) { model.importPhotos({media.photoA}, std::move(done)); }));
    EXPECT_EQ(model.photos().size(), 2);
    EXPECT_EQ(model.selectedPhotoID(), model.photos()[0]->id());
    // A thumbnail is made once the photo's row is shown.
    model.showPhotoThumbnail(*model.photos()[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.photos()[0]->thumbnail().isNull(); }, 20000));
}

// A row's thumbnail is decoded outside the photos' shared cache, which the
// previews fill with full pictures: the rows keep theirs in their own, bounded.
TEST_F(ImportFixture, APhotosThumbnailLeavesTheSharedPhotoCacheAlone) {
    ASSERT_TRUE(importToEnd(model, {media.photoA}));
    // Emptied after the import, so that any cost found at the end could only come from making the
    // thumbnail.
    PhotoCache::shared().removeAll();
    model.showPhotoThumbnail(*model.photos()[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.photos()[0]->thumbnail().isNull(); }, 20000));
    EXPECT_EQ(PhotoCache::shared().totalCost(), 0);
}

// Thousands of photos land a part at a time, the window's timers running
// between two parts, each part the next photos in name order; the last photo
// is selected once all have landed.
TEST_F(ImportFixture, ManyPhotosLandInOrderAPartAtATimeThenTheLastIsSelected) {
    constexpr int count = 2500;
    QStringList files;
    // The files are given last to first, so the order checked below must come from sorting.
    // Starting at 10000 gives every number five digits, up to 12499, which makes the order by name
    // the order by number.
    for (int i = count - 1; i >= 0; --i) {
        const auto file = folder / ("IMG_" + std::to_string(10000 + i) + ".jpg");
        // Hard links give 2,500 paths to one photo without copying its bytes.
        std::filesystem::create_hard_link(media.photoA.toStdString(), file);
        files << QString::fromStdString(file.string());
    }
    int ticks = 0;
    QTimer ticker;
    // A timer of zero interval fires whenever the event loop gets round to it, so a higher tick
    // count at the next part proves the loop ran between the two.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    std::vector<std::pair<qsizetype, int>> parts; // photos listed, ticks so far
    QObject::connect(&model, &AppModel::photosChanged,
                     [&] { parts.emplace_back(model.photos().size(), ticks); });
    // Holds how many parts had landed at the latest change of selection. Being equal to the final
    // number of parts, it shows that the selection came after the last one.
    std::optional<size_t> selectedAfter;
    QObject::connect(&model, &AppModel::selectedPhotoIDChanged, [&] { selectedAfter = parts.size(); });
    ticker.start();
    ASSERT_TRUE(importToEnd(model, files));
    ASSERT_GT(parts.size(), 1u);
    for (size_t i = 1; i < parts.size(); ++i) {
        EXPECT_GT(parts[i].first, parts[i - 1].first);
        EXPECT_GT(parts[i].second, parts[i - 1].second);
    }
    ASSERT_EQ(model.photos().size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(model.photos()[i]->photo()->url().filename(), "IMG_" + std::to_string(10000 + i) + ".jpg");
    EXPECT_EQ(selectedAfter, parts.size());
    EXPECT_EQ(model.selectedPhotoID(), model.photos().back()->id());
}

TEST_F(ImportFixture, OnlyTheFirstSongBecomesTheMusicBed) {
    const QString second = writeJunk(folder / "Another.mp3");
    MusicSettings settings = model.musicSettings();
    // An offset belongs to the song it was set for, so the new song must bring it back to 0.
    settings.offset = 12;
    model.setMusicSettings(settings);
    ASSERT_TRUE(importToEnd(model, {media.song, second}));
    ASSERT_TRUE(model.music());
    EXPECT_EQ(model.music()->name(), "Sunrise");
    EXPECT_EQ(model.musicSettings().offset, 0);
    EXPECT_TRUE(model.toast()->startsWith(QStringLiteral("Music: Sunrise"))) << model.toast()->toStdString();
    EXPECT_TRUE(model.rides().isEmpty());
    // The second song is junk, so the lack of a message shows that it was passed over and not
    // tried.
    EXPECT_FALSE(model.errorMessage());
    EXPECT_FALSE(model.musicLoading());

    // Set directly, the junk song does fail, and the song already there stays in place.
    ASSERT_TRUE(runToEnd([&](AppModel::Done done) { model.setMusic(second, false, std::move(done)); }));
    EXPECT_TRUE(model.errorMessage());
    EXPECT_EQ(model.music()->name(), "Sunrise");
}

TEST_F(ImportFixture, ANeverSavedProjectAsksForANameBeforeCopying) {
    model.settings().setImportCopy(ImportCopy::always);
    // The third hook never calls its callback, so nothing here can answer for the user; the import
    // has to end by leaving its request in the model.
    model.setCopyHooks({[](const QString&) { return true; },
                        [](const QStringList& files) { return files; },
                        [](QStringList, std::function<void(std::optional<QStringList>)>) {},
                        {}});
    const QStringList files = {media.firstRide[0], media.secondRide[0], media.photoA};
    ASSERT_TRUE(importToEnd(model, files, true));
    // The import has ended without reading a file: the whole list is kept for after the save, and
    // the sheet is told the count of three.
    EXPECT_EQ(model.pendingImport(), files);
    EXPECT_EQ(model.saveSheet(), SaveSheetRequest::beforeImport(3));
    EXPECT_TRUE(model.rides().isEmpty());
    EXPECT_TRUE(model.photos().isEmpty());

    // Without copying, the same list is read as it is.
    ASSERT_TRUE(importToEnd(model, files, false));
    EXPECT_EQ(model.rides().size(), 2);
}

// One junk file for each kind of media and one good ride: a heading and four lines make five, and
// the good ride adds none.
TEST_F(ImportFixture, EveryFileThatFailsHasItsOwnLineInOneMessage) {
    const QStringList junk = {writeJunk(folder / "GX010009.MP4"), writeJunk(folder / "y.jpg"),
                              writeJunk(folder / "Ride.gpx"), writeJunk(folder / "Song.mp3")};
    ASSERT_TRUE(importToEnd(model, junk + QStringList{media.firstRide[0]}));
    EXPECT_EQ(model.rides().size(), 1);
    ASSERT_TRUE(model.errorMessage());
    const QStringList lines = model.errorMessage()->split('\n');
    ASSERT_EQ(lines.size(), 5) << model.errorMessage()->toStdString();
    EXPECT_EQ(lines[0], "Couldn't import 4 files:");
    // The order of the lines is left open. Each name is escaped because its dot would otherwise
    // match any character, and anchored so that it must begin the line.
    for (const QString name : {"Song.mp3: ", "y.jpg: ", "Ride.gpx: ", "GX010009.MP4: "})
        EXPECT_EQ(lines.filter(QRegularExpression("^" + QRegularExpression::escape(name))).size(), 1)
            << name.toStdString();
    // The reasons must be in the app's words, without the names of the libraries that raised them.
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("FFmpeg") || line.contains("json.exception")) << line.toStdString();
}

TEST_F(ImportFixture, ImportsAndOpensOvertakenByANewProjectStillEnd) {
    bool imported = false, opened = false;
    model.importURLs(media.firstRide + QStringList{media.song, media.photoA}, false,
                     [&] { imported = true; });
    // The new project comes while the import is still under way. Its done must be called all the
    // same, or a caller would wait for ever, but what it read must not land in the new project.
    model.newProject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return imported; }, 20000));
    EXPECT_TRUE(model.rides().isEmpty());
    EXPECT_FALSE(model.errorMessage());

    ProjectDocument document;
    document.rides.push_back({});
    document.rides.back().paths = {media.firstRide[0].toStdString()};
    model.open(document, std::nullopt, [&] { opened = true; });
    // The same holds for an open that is overtaken, which must also leave the model no longer
    // opening.
    model.newProject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 20000));
    EXPECT_TRUE(model.rides().isEmpty());
    EXPECT_FALSE(model.isOpening());
}

// The last listing of a project's rides and its settings (which open the
// selected ride's editor) each take a turn of the event loop of their own: with
// hundreds of rides, both in one turn kept the window waiting.
TEST_F(ImportFixture, TheRidesAreListedATurnBeforeTheSettingsSelectOne) {
    ProjectDocument document;
    document.rides.push_back({});
    document.rides.back().paths = {media.firstRide[0].toStdString()};
    bool listedThisTurn = false, selectedWhileListing = false;
    QObject::connect(&model, &AppModel::ridesChanged, [&] {
        listedThisTurn = true;
        // The flag is cleared by a timer in a later turn, so a selection made in the same turn as
        // the listing finds it still set.
        QTimer::singleShot(0, [&] { listedThisTurn = false; });
    });
    // Once true it stays true, so a later selection in a turn of its own can't hide an earlier
    // one.
    QObject::connect(&model, &AppModel::selectedRideIDChanged,
                     [&] { selectedWhileListing = selectedWhileListing || listedThisTurn; });
    ASSERT_TRUE(vexa::app::test::openToEnd(model, document));
    ASSERT_EQ(model.rides().size(), 1);
    // Without this check the test would also pass if no ride were ever selected.
    EXPECT_EQ(model.selectedRideID(), model.rides().front()->id());
    EXPECT_FALSE(selectedWhileListing);
}

// Done is still called for an empty list, but no signal goes out, so nothing redraws for it.
TEST_F(ImportFixture, AnEmptyListChangesNothing) {
    QSignalSpy importing(&model, &AppModel::importingChanged);
    QSignalSpy rides(&model, &AppModel::ridesChanged);
    ASSERT_TRUE(importToEnd(model, {}));
    EXPECT_EQ(importing.count() + rides.count(), 0);
}

} // namespace
