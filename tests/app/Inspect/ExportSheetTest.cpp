/*
 * Drives the export dialog by clicks and by its own calls, and checks what ends up on screen, on
 * disk and in the job list. A fixture owns the folder, the preset id, the job list and the sheet;
 * the sheet reaches the first two through callbacks, so a test changes them by changing the
 * fixture. A fake writer stands in for the encoder on another thread, so the two sides meet
 * through shared atomics and through waits that keep the event loop turning. One test puts the
 * sheet's own writer back and probes the movie it makes, and another builds the sheet on a whole
 * model. The last two keep the job list and change the sheet, because a running export belongs to
 * the list and is found again by the name of its view.
 */
#include "app/Inspect/ExportSheet.h"

#include "Core/Job.h"
#include "Core/VexaError.h"
#include "Render/SingleComposition.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/JobList.h"
#include "app/Inspect/PresetCard.h"
#include "app/support/LayoutFaults.h"
#include "app/support/TaskDrain.h"
#include "support/ActivityRide.h"
#include "support/Fixtures.h"
#include "support/MovieProbe.h"
#include "support/TestMedia.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace vexa;
using namespace vexa::app;

namespace {

// A movie writer that writes a few bytes, reports progress, and fails or
// waits for a stop when told to. Stopped, it reports once more; `holdLate`
// keeps it there until `go`, so a test sees what that late report changed.
struct FakeWriter {
    // `waitForStop` ends only through the stop token and `waitForGo` only through `go`, so a test
    // that picks the latter must set `go` or the export stays busy.
    enum class Mode { succeed, fail, waitForStop, waitForGo };
    // Each flag sits behind a shared pointer, so the copy inside the function from write() sees
    // what a test stores later. The atomics carry the value between the two threads.
    std::shared_ptr<std::atomic<Mode>> mode = std::make_shared<std::atomic<Mode>>(Mode::succeed);
    std::shared_ptr<std::atomic<bool>> writing = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> go = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> holdLate = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> reportedLate = std::make_shared<std::atomic<bool>>(false);

    // Copies the shared pointers into the returned function, not `this`, so the function keeps
    // working even if the FakeWriter it came from is gone.
    ExportRun::Write write() const {
        return [mode = mode, writing = writing, go = go, holdLate = holdLate, reportedLate = reportedLate](
                   const BuiltComposition&, const ExportPreset&, const std::filesystem::path& file,
                   std::stop_token stop, const Progress& progress) {
            // The bytes go down before the mode is looked at, so a failed or cancelled export has
            // a partial file that has to be removed.
            std::ofstream(file) << "partial movie";
            // Tests wait for exactly this 0.25 to know that the export has got as far as the
            // writer.
            progress(0.25);
            writing->store(true);
            switch (mode->load()) {
            case Mode::succeed:
                progress(1);
                return;
            case Mode::fail:
                throw VexaError::exportFailed("disk full");
            case Mode::waitForStop:
                while (!stop.stop_requested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // A report that comes after the stop must change nothing.
                progress(0.9);
                // Set after progress() has returned, so whoever sees it true knows that the 0.9
                // was already handed over.
                reportedLate->store(true);
                // Keeps the cancelled export from ending, so the test can look at the sheet
                // between the late report and the end. With `holdLate` false the loop falls
                // through at once.
                while (holdLate->load() && !go->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // The writer answers a stop with Cancelled, which leaves no error text on the
                // sheet, unlike the VexaError of `fail`.
                throw Cancelled();
            case Mode::waitForGo:
                while (!go->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                progress(1);
                return;
            }
        };
    }
};

// The order of the members matters: the sheet is declared last and so destroyed first, while the
// job list, the id and the folder it uses still exist. Its callbacks capture `this`, so a fixture
// must stay where it was made.
struct SheetFixture {
    vexa::test::TemporaryFolder folder;
    QString presetID = QStringLiteral("facebook-reel");
    int exports = 0;
    FakeWriter writer;
    JobList jobs;
    ExportSheet sheet;

    // The default `make` returns an empty composition, which is enough because FakeWriter does not
    // look at it. "edit:ride" is the view's name in the job list, and a later sheet needs the same
    // name to find the export.
    explicit SheetFixture(
        double duration = 30, QString base = QStringLiteral("X"),
        ExportSheet::Make make = [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; })
        : sheet(ExportTarget{[this] { return presetID; }, [this] { return folder / "exports"; },
                             [this] { ++exports; }},
                jobs, QStringLiteral("edit:ride"), QStringLiteral("Morning loop · 0:00 – 0:30"), duration,
                std::move(base), std::move(make)) {
        // The fake has to be in place before the first export starts. show() comes last, when the
        // preset id can already be read, since the sheet takes it on being shown.
        sheet.setWriter(writer.write());
        sheet.show();
    }

    // A missing folder counts as holding no files; without the check directory_iterator would
    // throw.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(folder / "exports")) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "exports"))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to make the comparisons
        // steady.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Compares the whole text, so "Cancel" and "Cancel export" stay apart. Hidden buttons are
    // found as well; visibleButton() is the one that asks for visibility.
    QPushButton* button(const char* text) const {
        for (auto* b : sheet.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text)) return b;
        return nullptr;
    }
    bool visibleButton(const char* text) const {
        auto* b = button(text);
        return b && b->isVisible();
    }
    // Compares only the beginning, because the rest can vary from run to run, as the time after
    // "Finished in " does.
    bool visibleLabelStartingWith(const char* text) const {
        for (auto* label : sheet.findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith(QString::fromUtf8(text))) return true;
        return false;
    }
    // Gives the button's corner in the sheet's coordinates, so places compare across different
    // buttons and a moved window does not matter. A button with that text must exist.
    QPoint placeOf(const char* text) const { return button(text)->mapTo(&sheet, QPoint()); }
    PresetCard* card(const char* id) const {
        for (auto* c : sheet.findChildren<PresetCard*>())
            if (c->preset().id == id) return c;
        return nullptr;
    }
    // Runs the event loop while it waits, so that what the writer's thread posts can reach the
    // sheet. It gives up after five seconds and returns false, which callers assert on.
    bool waitUntilIdle() {
        return QTest::qWaitFor([this] { return !sheet.isExporting(); }, 5000);
    }
};

} // namespace

TEST(ExportSheet, ExportsUnderFreeNamesAndCountsEachSuccess) {
    SheetFixture f(30, QStringLiteral("Ride 3/4: Col"));
    EXPECT_EQ(f.sheet.currentPreset().id, "facebook-reel");
    EXPECT_TRUE(f.card("facebook-reel")->isSelected());
    // Each round starts from the finished state of the round before, so the same sheet must export
    // again and take the next free name. The buttons are checked right after the click, without a
    // wait, so they have to change within the click itself.
    for (int round = 1; round <= 3; ++round) {
        QTest::mouseClick(f.button("Export"), Qt::LeftButton);
        EXPECT_TRUE(f.sheet.isExporting());
        EXPECT_TRUE(f.visibleButton("Cancel export"));
        EXPECT_FALSE(f.visibleButton("Export"));
        ASSERT_TRUE(f.waitUntilIdle());
        EXPECT_EQ(f.exports, round);
        ASSERT_TRUE(f.sheet.outputPath());
        EXPECT_EQ(f.sheet.progress(), 1.0);
        EXPECT_TRUE(f.visibleButton("Done"));
        EXPECT_TRUE(f.visibleLabelStartingWith("Finished in "));
        // The progress stays at 1 after the end, but its "100%" text must give way to the time
        // taken.
        EXPECT_FALSE(f.visibleLabelStartingWith("100%"));
    }
    // The slash and the colon become dashes, and the preset's 9:16 becomes 9x16. The first export
    // has the plain name and the next ones count from 2; the plain name still sorts last, because
    // the space before the number comes ahead of the dot of ".mp4".
    EXPECT_EQ(f.files(), (std::vector<std::string>{"Ride 3-4- Col – Facebook Reel 9x16 2.mp4",
                                                   "Ride 3-4- Col – Facebook Reel 9x16 3.mp4",
                                                   "Ride 3-4- Col – Facebook Reel 9x16.mp4"}));
    // The choice stays locked under a finished export.
    QTest::mouseClick(f.card("youtube-4k"), Qt::LeftButton);
    EXPECT_EQ(f.sheet.currentPreset().id, "facebook-reel");
}

// A long movie name under a finished export shows shortened with both its ends,
// never cut under the buttons beside it.
TEST(ExportSheet, TheFinishedRowShowsALongNameWhole) {
    // Declared before the fixture, so it exists before the sheet is built and goes after it.
    const vexa::app::test::DarkLook look;
    SheetFixture f(30, QStringLiteral("Evening Loop over the Albis pass"));
    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    ASSERT_TRUE(f.waitUntilIdle());
    ASSERT_TRUE(f.visibleButton("Open"));
    // The finished row posts layout requests. Delivering them first gives the widgets their final
    // places; otherwise the check could measure the row before it was laid out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList faults;
    for (const auto& fault : vexa::app::test::layoutFaults(&f.sheet))
        faults << fault.describe();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(ExportSheet, AFailureShowsItsMessageLeavesNoFileAndKeepsAnEarlierExport) {
    SheetFixture f;
    std::filesystem::create_directories(f.folder / "exports");
    // Has the very name this export would take first, so a failure that replaced or removed it
    // would show in the name or the content.
    std::ofstream(f.folder / "exports" / "X – Facebook Reel 9x16.mp4") << "earlier";
    f.writer.mode->store(FakeWriter::Mode::fail);
    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    ASSERT_TRUE(f.waitUntilIdle());
    EXPECT_EQ(f.sheet.error().value_or(QString()).toStdString(), "Export failed: disk full");
    // The writer had reported 0.25 before it failed, so the failure has to clear the progress
    // again.
    EXPECT_FALSE(f.sheet.progress());
    EXPECT_FALSE(f.sheet.outputPath());
    EXPECT_EQ(f.exports, 0);
    // Compares the whole folder, so a partial file left under another name fails the test too.
    EXPECT_EQ(f.files(), std::vector<std::string>{"X – Facebook Reel 9x16.mp4"});
    std::ifstream earlier(f.folder / "exports" / "X – Facebook Reel 9x16.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
    // The choice unlocks after a failure, and Export works again.
    QTest::mouseClick(f.card("youtube-4k"), Qt::LeftButton);
    EXPECT_EQ(f.sheet.currentPreset().id, "youtube-4k");
    // The sheet still holds the function given to it by the fixture. Storing a new mode is enough,
    // since the writer reads the shared flag on each run.
    f.writer.mode->store(FakeWriter::Mode::succeed);
    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    ASSERT_TRUE(f.waitUntilIdle());
    // The earlier message must be gone once a later export succeeds.
    EXPECT_FALSE(f.sheet.error());
    EXPECT_EQ(f.exports, 1);
}

TEST(ExportSheet, ABuilderFailureIsShownAndNothingIsWritten) {
    // The return type is spelled out because a lambda that only throws would be taken to return
    // void and would not fit `Make`.
    SheetFixture f(30, QStringLiteral("X"), [](const ExportPreset&, std::stop_token) -> BuiltComposition {
        throw VexaError::exportFailed("no frames in range");
    });
    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    ASSERT_TRUE(f.waitUntilIdle());
    EXPECT_EQ(f.sheet.error().value_or(QString()).toStdString(), "Export failed: no frames in range");
    // Holds whether the exports folder was never made or was made and left empty, as files()
    // answers both the same.
    EXPECT_TRUE(f.files().empty());
}

// Stops the export at two points: at 0.25 until the cancel, then after the late 0.9 until `go`.
// Between them the sheet is cancelled but still exporting, which is when a late report could bring
// the bar back.
TEST(ExportSheet, ACancelledExportLeavesNoFileNoBarAndIgnoresLateReports) {
    SheetFixture f;
    f.writer.mode->store(FakeWriter::Mode::waitForStop);
    f.writer.holdLate->store(true);
    QSignalSpy closed(&f.sheet, &QDialog::rejected);
    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    // Waiting for 0.25, and not just for isExporting(), makes sure the writer is running and the
    // bar has something to show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.sheet.progress() == 0.25; }, 5000));
    ASSERT_TRUE(f.sheet.findChild<QProgressBar*>()->isVisible());
    // The sheet cannot be dismissed while it exports.
    QTest::keyClick(&f.sheet, Qt::Key_Escape);
    // Escape comes in as a key and reject() as a direct call; both ways must be refused.
    f.sheet.reject();
    EXPECT_TRUE(f.sheet.isVisible());
    EXPECT_EQ(closed.count(), 0);

    QTest::mouseClick(f.button("Cancel export"), Qt::LeftButton);
    // The writer's report after the stop has reached the sheet while the export still ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.writer.reportedLate->load(); }, 5000));
    // The flag is set on the writer's thread, so its report may still be queued here. Without
    // delivering it first, the next checks could pass only because the 0.9 had not arrived.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(f.sheet.progress());
    EXPECT_FALSE(f.sheet.findChild<QProgressBar*>()->isVisible());
    f.writer.go->store(true);
    ASSERT_TRUE(f.waitUntilIdle());
    // Lets remaining tasks run out before the checks are repeated, so they see the settled state
    // and not a moment before a last change.
    vexa::app::test::drainTasks();
    EXPECT_FALSE(f.sheet.progress());
    EXPECT_FALSE(f.sheet.error());
    EXPECT_FALSE(f.sheet.outputPath());
    EXPECT_FALSE(f.sheet.findChild<QProgressBar*>()->isVisible());
    // The writer had put bytes on disk before the stop, so an empty folder means that the partial
    // file was removed.
    EXPECT_TRUE(f.files().empty());
    EXPECT_EQ(f.exports, 0);
    EXPECT_TRUE(f.visibleButton("Cancel"));
    // A cancel unlocks the choice again, unlike a finished export, which keeps it locked.
    QTest::mouseClick(f.card("youtube-shorts"), Qt::LeftButton);
    EXPECT_EQ(f.sheet.currentPreset().id, "youtube-shorts");
}

TEST(ExportSheet, NoButtonMovesWhenAnExportStartsOrIsCancelled) {
    SheetFixture f;
    f.writer.mode->store(FakeWriter::Mode::waitForStop);
    // The places are read after the first events have run, so the comparison starts from a settled
    // layout.
    QCoreApplication::processEvents();
    const QPoint cancel = f.placeOf("Cancel"), exportButton = f.placeOf("Export");
    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.sheet.progress() == 0.25; }, 5000));
    QCoreApplication::processEvents();
    // "Cancel export" must stand exactly where "Export" stood, and after the cancel both first
    // buttons must be back in their old places.
    EXPECT_EQ(f.placeOf("Cancel export"), exportButton);
    QTest::mouseClick(f.button("Cancel export"), Qt::LeftButton);
    ASSERT_TRUE(f.waitUntilIdle());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.placeOf("Cancel"), cancel);
    EXPECT_EQ(f.placeOf("Export"), exportButton);
}

TEST(ExportSheet, TheProjectPresetIsReadOnShowAndAnUnknownIdFallsBackToTheDefault) {
    // 200 seconds is 3:20, past the 3:00 that YouTube Shorts allows, so picking that card later
    // has to bring up the warning.
    SheetFixture f(200);
    f.sheet.hide();
    // Changing the id alone does not reach the sheet. It asks the callback when shown, hence the
    // hide() before and the show() after.
    f.presetID = QStringLiteral("no-such-preset");
    f.sheet.show();
    EXPECT_EQ(f.sheet.currentPreset().id, "youtube-1080p");
    // The fallback is in force without its card being marked: an unknown id selects no card, not
    // even that of the default.
    for (auto* card : f.sheet.findChildren<PresetCard*>())
        EXPECT_FALSE(card->isSelected()) << card->preset().id;
    QTest::mouseClick(f.card("youtube-shorts"), Qt::LeftButton);
    EXPECT_TRUE(f.card("youtube-shorts")->isSelected());
    // Only a visible label counts, since a hidden one could still hold the text.
    bool warned = false;
    for (auto* label : f.sheet.findChildren<QLabel*>())
        warned |= label->isVisible() &&
                  label->text().startsWith(QStringLiteral("YouTube Shorts 9:16 allows up to 3:00."));
    EXPECT_TRUE(warned);
    EXPECT_EQ(f.sheet.findChildren<PresetCard*>().size(), 8);
}

TEST(ExportSheet, ARideExportsToAMovieThatPlays) {
    vexa::test::TemporaryFolder media;
    vexa::test::TestMovie movie;
    movie.frameCount = 30;
    vexa::test::writeTestMovie(media / "clip.mp4", movie);
    const auto ride = vexa::test::activityRide({media / "clip.mp4"}, 600);
    const ExportSheet::Make make = [ride](const ExportPreset& preset, std::stop_token stop) {
        // Takes the frame rate cap and the insets from the preset but a small fixed size. The
        // probed width of 320, not the preset's 1080, shows that the composition sets the size of
        // the movie.
        return CompositionFactory::single({.ride = ride,
                                           .duration = 1.0,
                                           .renderSize = {320, 180},
                                           .maxFPS = preset.maxFPS,
                                           .safeInsets = preset.safeInsets},
                                          stop);
    };
    SheetFixture f(1.0, QStringLiteral("Clip"), make);
    // An empty function takes the fake away and leaves the sheet to its own writer. The fake's few
    // bytes could not be probed as a movie.
    f.sheet.setWriter({});
    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    // Allows a minute in place of the fixture's five seconds, because here a movie is really
    // encoded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.sheet.isExporting(); }, 60000));
    ASSERT_FALSE(f.sheet.error()) << f.sheet.error()->toStdString();
    ASSERT_EQ(f.files(), std::vector<std::string>{"Clip – Facebook Reel 9x16.mp4"});
    const auto probed = vexa::test::probeMovie(f.folder / "exports" / "Clip – Facebook Reel 9x16.mp4");
    ASSERT_TRUE(probed.video);
    EXPECT_EQ(probed.video->width, 320);
    // One second at the preset's cap of 30 fps comes to about 30 frames. The bound sits well below
    // that, so the test does not hang on an exact count.
    EXPECT_GT(probed.video->frameCount, 20);
}

TEST(ExportSheet, TheModelGivesThePresetTheFolderByTheSettingsAndTheRevision) {
    AppModel model;
    model.setPresetID("instagram-feed");
    // This constructor takes the preset, the folder and the revision from the model, not from
    // callbacks. The empty base name comes out as "Untitled" in the file name.
    ExportSheet sheet(model, QStringLiteral("timeline"), QStringLiteral("Timeline · 3 clips"), 12, QString(),
                      [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; });
    FakeWriter writer;
    sheet.setWriter(writer.write());
    sheet.open();
    EXPECT_EQ(sheet.currentPreset().id, "instagram-feed");
    // A project never saved keeps its exports in the projects folder's "Untitled".
    EXPECT_EQ(sheet.destination().filename(), "exports");
    EXPECT_EQ(sheet.destination().parent_path().filename(), "Untitled");
    vexa::test::TemporaryFolder elsewhere;
    model.settings().setExportsFolder(QString::fromStdString(elsewhere.path().string()));
    model.settings().setExportsPerProject(false);
    // With exports per project off, the chosen folder is used as it is, with no project folder
    // inside it. The open sheet must follow the change at once, in its destination and in its
    // label.
    EXPECT_EQ(sheet.destination(), elsewhere.path());
    bool shown = false;
    for (auto* label : sheet.findChildren<QLabel*>())
        shown |= label->text().startsWith(QStringLiteral("Saves to ")) &&
                 label->text().endsWith(QString::fromStdString(elsewhere.path().filename().string()));
    EXPECT_TRUE(shown);

    sheet.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isExporting(); }, 5000));
    // One success raises the revision by one, which is how the model learns that there is a new
    // export.
    EXPECT_EQ(model.exportsRevision(), 1);
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "Untitled – Instagram Feed 4x5.mp4"));
    EXPECT_EQ(model.presetID(), "instagram-feed");
}

TEST(ExportSheet, AnExportOutlivesItsSheetAndTheNextSheetOfItsViewShowsIt) {
    SheetFixture f;
    f.writer.mode->store(FakeWriter::Mode::waitForGo);
    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.sheet.progress() == 0.25; }, 5000));
    // Makes a sheet on the same job list under the same view name. The title differs from the
    // fixture's, so it plays no part in finding the export. No writer is set because these sheets
    // start nothing.
    const auto reopen = [&] {
        return std::make_unique<ExportSheet>(
            ExportTarget{[&] { return f.presetID; }, [&] { return f.folder / "exports"; },
                         [&] { ++f.exports; }},
            f.jobs, QStringLiteral("edit:ride"), QStringLiteral("Morning loop"), 30, QStringLiteral("X"),
            [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; });
    };
    // The workspace holding the sheet is rebuilt: a new sheet of the same view finds the export running.
    auto second = reopen();
    second->show();
    EXPECT_TRUE(second->isExporting());
    EXPECT_EQ(second->progress(), 0.25);
    EXPECT_EQ(second->currentPreset().id, "facebook-reel");
    // Destroying a sheet that shows the running export must not stop it; the file is still
    // finished and counted below.
    second.reset();

    f.writer.go->store(true);
    // Waits on the job list, which holds the export whichever sheets come and go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.jobs.isBusy(); }, 5000));
    // The callbacks of both sheets raise this one counter, so 1 means that the success was counted
    // once although two sheets had watched the export.
    EXPECT_EQ(f.exports, 1);
    EXPECT_EQ(f.files(), std::vector<std::string>{"X – Facebook Reel 9x16.mp4"});
    // The first sheet saw the end; a sheet opened afterwards starts afresh.
    EXPECT_EQ(f.sheet.outputPath().value_or(QString()).endsWith(QStringLiteral("X – Facebook Reel 9x16.mp4")),
              true);
    auto third = reopen();
    third->show();
    EXPECT_FALSE(third->progress());
    EXPECT_FALSE(third->outputPath());
}

TEST(ExportSheet, AnExportThatEndsUnseenIsShownByTheNextSheet) {
    // Owns the job list that the later sheets use. Being declared first, it is destroyed last.
    auto f = std::make_unique<SheetFixture>();
    JobList& jobs = f->jobs;
    f->writer.mode->store(FakeWriter::Mode::fail);
    // Started and hidden with no turn of the event loop between, so the failure arrives when no
    // sheet is visible.
    f->sheet.start();
    f->sheet.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !jobs.isBusy(); }, 5000));
    // This sheet only shows what the list kept, so an empty folder and a callback that does
    // nothing are enough.
    ExportSheet next(ExportTarget{[] { return QStringLiteral("youtube-4k"); },
                                  [] { return std::filesystem::path(); }, [] {}},
                     jobs, QStringLiteral("edit:ride"), QStringLiteral("Morning loop"), 30,
                     QStringLiteral("X"),
                     [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; });
    next.show();
    // A result that no visible sheet saw is handed to the next one of the same view. In the test
    // before, the first sheet was still showing, and the next one started empty.
    EXPECT_EQ(next.error().value_or(QString()).toStdString(), "Export failed: disk full");
    // Another view's sheet knows nothing of it.
    ExportSheet other(ExportTarget{[] { return QStringLiteral("youtube-4k"); },
                                   [] { return std::filesystem::path(); }, [] {}},
                      jobs, QStringLiteral("timeline"), QStringLiteral("Timeline"), 30, QStringLiteral("X"),
                      [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; });
    other.show();
    EXPECT_FALSE(other.error());
}
