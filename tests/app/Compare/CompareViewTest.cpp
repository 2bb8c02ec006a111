// The Compare workspace as a whole on a real model and player with a given
// alignment: what shows for too few rides, what needs an alignment, crop mode,
// the marking panel's place (the preview built only while it shows), names typed
// in the inspector, live crop per pair and the requests to Publish.
#include "app/Compare/CompareView.h"

#include "CompareTestRide.h"
#include "Core/VexaError.h"
#include "app/Compare/CompareInspector.h"
#include "app/Compare/MarkingPanel.h"
#include "app/Compare/RidePickers.h"
#include "app/Compare/StatusLine.h"
#include "app/Compare/SyncBar.h"
#include "app/Core/JobList.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Preview/PreviewArea.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/SpeedChartView.h"
#include "app/support/ModelSeed.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

// Shows a real view on a model whose alignment is fixed by two flags, while the real composing is
// only counted. `view_` is declared after `model_`, so it is destroyed first, while the model it
// refers to still exists.
class CompareViewTest : public testing::Test {
  protected:
    void SetUp() override {
        ride_ = vexa::app::test::compareTestRide();
        OverlayConfig overlay;
        overlay.widgets.clear();
        model_.setOverlay(overlay);
    }
    void addRides(int count) {
        QList<RideItem*> rides;
        for (int i = 0; i < count; ++i)
            rides.append(new RideItem(ride_, &model_));
        // Hands over a whole list of new items on each call instead of adding to the earlier one;
        // the items share one loaded ride but are separate choices for A and B.
        vexa::app::test::ModelSeed::setRides(model_, rides);
    }
    void open() {
        compare::CompareSession::Align align = [this]() -> AppModel::AlignmentJob {
            // An empty job means there is nothing to align, which is different from a job that
            // fails.
            if (!aligned_) return {};
            if (alignFails_)
                return [](std::stop_token) -> RideAlignment { throw VexaError::alignmentFailed("no match"); };
            // The result is the same whatever marks or clip the model has, so tests can change
            // those without changing the comparison's length.
            return [](std::stop_token) { return RideAlignment::manual({SyncMark(1, 1)}, {0, 10}, 12); };
        };
        compare::CompareSession::Compose compose = [this](const CompositionFactory::CompareRequest& request,
                                                          std::stop_token stop) {
            // Counted on the way into the real composing, so a build that is stopped or fails
            // counts too.
            ++builds_;
            return CompositionFactory::compare(request, stop);
        };
        view_ = std::make_unique<CompareView>(model_, nullptr, align, compose);
        view_->resize(1280, 760);
        view_->show();
        // Child widgets report `isVisible()` only inside a shown window, so the tests need the
        // window up before they check anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    }
    void choosePair() {
        // Takes the first two rides, so `addRides()` must have supplied at least two before.
        model_.setCompareAID(model_.rides()[0]->id());
        model_.setCompareBID(model_.rides()[1]->id());
    }
    // The pair on the preview rather than the marking panel: lined up by GPS once the
    // pair's check (which sets marks for rides without GPS) has run.
    void choosePairOnThePreview() {
        choosePair();
        settle();
        model_.setCompareSync(RideAlignment::Method::gps);
    }
    void waitForBuild() {
        // A finished composition can belong to an earlier state, so this also waits until neither
        // a build nor an alignment is running.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return view_->session().built() && !view_->session().builder().building() &&
                       !view_->session().isAligning();
            },
            20000));
    }
    // Lets every change so far realign and rebuild.
    void settle() {
        // Also ends when no preview was built, which is what the tests with the marking panel
        // showing rely on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view_->session().isSettled(); }, 20000));
    }
    QWidget* middle() const { return view_->markingPanel()->parentWidget(); }
    bool markingShown() const {
        // The cast is unchecked: it holds as long as the panel sits directly in the stacked
        // widget.
        return static_cast<QStackedWidget*>(middle())->currentWidget() == view_->markingPanel();
    }

    std::shared_ptr<const Ride> ride_;
    AppModel model_;
    std::unique_ptr<CompareView> view_;
    bool aligned_ = true;
    bool alignFails_ = false;
    std::atomic<int> builds_ = 0;
};

TEST_F(CompareViewTest, FewerThanTwoRidesShowOnlyThePickersAndTheImportPanel) {
    addRides(1);
    open();
    EXPECT_FALSE(view_->syncBar()->isVisible());
    EXPECT_FALSE(view_->statusLine()->isVisible());
    EXPECT_TRUE(view_->pickers()->isVisible());
    addRides(2);
    // Waited for, since the bar need not appear within the call that changes the rides.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view_->syncBar()->isVisible(); }, 5000));
}

TEST_F(CompareViewTest, WithoutAnAlignmentCropExportAndPublishAreDisabled) {
    // Set before the pair is chosen, because the flag is read when a job is asked for.
    aligned_ = false;
    addRides(2);
    open();
    choosePair();
    settle();
    EXPECT_FALSE(view_->cropButton()->isEnabled());
    EXPECT_FALSE(view_->exportButton()->isEnabled());
    EXPECT_FALSE(view_->publishButton()->isEnabled());
    EXPECT_FALSE(view_->cropAction()->isEnabled());
    // The inspector does not depend on an alignment, so its button must stay usable and still hide
    // it.
    EXPECT_TRUE(view_->inspectorButton()->isEnabled());
    ASSERT_TRUE(view_->inspector()->isVisible());
    view_->inspectorButton()->click();
    EXPECT_FALSE(view_->inspector()->isVisible());
}

TEST_F(CompareViewTest, CropOnPausesAndCropOffDoesNotResume) {
    addRides(2);
    open();
    choosePairOnThePreview();
    waitForBuild();
    ASSERT_TRUE(view_->cropButton()->isEnabled());
    view_->player().play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->player().isPlaying(); }, 10000));
    // Sent to the whole view, so this goes through the shortcut, while the way out below uses the
    // button.
    QTest::keyClick(view_.get(), Qt::Key_C);
    EXPECT_TRUE(view_->isCropping());
    // The rate drops at once, but `isPlaying()` follows the player's own report and has to be
    // waited for.
    EXPECT_EQ(view_->player().rate(), 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view_->player().isPlaying(); }, 10000));
    EXPECT_EQ(view_->cropLanes().size(), 2u);
    view_->cropButton()->click();
    EXPECT_FALSE(view_->isCropping());
    // Reports of the player still on their way read it as it is: paused.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view_->player().rate(), 0.0);
    EXPECT_FALSE(view_->player().isPlaying());
}

TEST_F(CompareViewTest, TheMarkingPanelTakesThePreviewsPlaceForTwoRidesWithManualMarks) {
    addRides(2);
    open();
    // The search looks for an existing panel in the widget tree, because the fixture's helpers all
    // go through the panel itself.
    EXPECT_EQ(view_->findChild<MarkingPanel*>(), nullptr); // its players start with its first showing
    choosePair();
    settle();
    ASSERT_EQ(model_.compareSync(), RideAlignment::Method::manual); // the rides have no GPS
    EXPECT_TRUE(markingShown());
    // Crop mode works on the preview, so it takes the place back while it is on; the marking
    // setting itself is untouched, and the panel returns afterwards.
    view_->setCropping(true);
    EXPECT_FALSE(markingShown());
    view_->setCropping(false);
    EXPECT_TRUE(markingShown());
    model_.setCompareMarking(false);
    EXPECT_FALSE(markingShown());
    model_.setCompareMarking(true);
    // One ride chosen twice is no pair to mark, even with marking on and manual sync.
    model_.setCompareBID(model_.compareAID()); // the same ride twice
    EXPECT_FALSE(markingShown());
}

TEST_F(CompareViewTest, TheSectionChartShowsRideAAndItsDragSetsRideAsInAndOut) {
    addRides(2);
    open();
    EXPECT_FALSE(view_->sectionChart()->isVisible()); // no ride A yet
    choosePair();
    model_.setCompareSync(RideAlignment::Method::gps);
    // Set while sync goes by GPS, so the mark exists but must not show on the chart yet.
    model_.setCompareMarks({SyncMark(4, 3)});
    RideItem* a = model_.rides()[0];
    EXPECT_TRUE(view_->sectionChart()->isVisible());
    EXPECT_EQ(view_->sectionCaption()->text(), "Section on ride A — drag on the graph to choose");
    EXPECT_TRUE(view_->chart()->inputs().markers.empty());
    EXPECT_DOUBLE_EQ(view_->chart()->inputs().duration, a->ride()->duration());
    // The mark pairs A 4 s with B 3 s. B has only 3 s of footage before it, so the section can
    // start no earlier than A 4 - 3 = 1 s, which is the limit the caption gives.
    model_.setCompareSync(RideAlignment::Method::manual);
    EXPECT_EQ(view_->sectionCaption()->text(),
              "Section on ride A — drag on the graph to choose (it starts at most 3 s before mark 1)");
    EXPECT_EQ(view_->chart()->inputs().markers, std::vector<double>{4});

    SpeedChartView* chart = view_->chart();
    const QRectF plot = SpeedChartView::plotArea(chart->size());
    // Turns a fraction of the plot's width into a pixel on its middle line. Fractions map to ride
    // time: the ride lasts 12 s, so 0.25 is 3 s and 0.75 is 9 s.
    const auto xAt = [&](double fraction) {
        return QPoint(int(plot.left() + plot.width() * fraction), int(plot.center().y()));
    };
    const ClosedRange before = a->clip();
    // A click, and a drag of under a second, change nothing.
    QTest::mouseClick(chart, Qt::LeftButton, {}, xAt(0.5));
    // From 0.5 to 0.55 of 12 s is 0.6 s, too short to count as a section.
    QTest::mousePress(chart, Qt::LeftButton, {}, xAt(0.5));
    QTest::mouseMove(chart, xAt(0.55));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, xAt(0.55));
    EXPECT_EQ(a->clip(), before);
    QTest::mousePress(chart, Qt::LeftButton, {}, xAt(0.25));
    QTest::mouseMove(chart, xAt(0.75));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, xAt(0.75));
    // The tolerance covers the cut to whole pixels in `xAt`.
    EXPECT_NEAR(a->clip().lower, 3, 0.2);
    EXPECT_NEAR(a->clip().upper, 9, 0.2);
    // The chart must show the new clip as well, not just write it to the ride.
    EXPECT_EQ(view_->chart()->inputs().clip, a->clip());
}

TEST_F(CompareViewTest, ThePreviewIsBuiltOnlyWhenTheMarkingPanelGivesItsPlaceBack) {
    addRides(2);
    open();
    choosePair();
    settle();
    ASSERT_TRUE(markingShown());
    // The alignment has run by now, but nobody can see the preview, so no build was started.
    EXPECT_EQ(builds_.load(), 0);
    model_.setCompareMarks({SyncMark(2, 3)}); // a new alignment
    settle();
    EXPECT_EQ(builds_.load(), 0);
    model_.setCompareMarking(false);
    waitForBuild();
    settle();
    // Exactly one: the alignments made while marking do not leave a queue of builds behind.
    EXPECT_EQ(builds_.load(), 1);
    model_.setCompareMarking(true);
    model_.setCompareMarks({SyncMark(2, 3), SyncMark(6, 7)});
    settle();
    // The composition built before stays as it is while the panel covers it, even though the marks
    // have changed.
    EXPECT_EQ(builds_.load(), 1);
}

TEST_F(CompareViewTest, SwappingInTheMarkViewOpensBothPlayersAtTheSwappedLastMark) {
    addRides(2);
    open();
    choosePair();
    settle();
    ASSERT_TRUE(markingShown());
    // The last mark is A 6 and B 7.5, so after the swap the first player has to stand at 7.5 and
    // the second at 6. The two times differ so that an unswapped player is noticed.
    model_.setCompareMarks({SyncMark(2, 3), SyncMark(6, 7.5)});
    model_.swapCompareRides();
    MarkingPanel* panel = view_->markingPanel();
    // The players reach their times only after a while, so this polls and allows 20 ms of
    // difference.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(panel->time(0) - 7.5) < 0.02 && std::abs(panel->time(1) - 6) < 0.02; }, 10000))
        << panel->time(0) << " " << panel->time(1);
    ASSERT_EQ(model_.compareMarks().size(), 2u);
    // The marks in the model are swapped as well, not just the players' positions.
    EXPECT_EQ(model_.compareMarks().back().a, 7.5);
}

TEST_F(CompareViewTest, AnAlignmentErrorShowsInTheStatusLineOnlyWhileMarking) {
    alignFails_ = true;
    addRides(2);
    open();
    choosePair();
    settle();
    EXPECT_EQ(view_->statusLine()->text(), "Alignment failed: no match");
    // The yellow warning triangle leads the text.
    const QLabel* icon = nullptr;
    // The label with a pixmap is the icon; the one carrying the text has none.
    for (const QLabel* label : view_->statusLine()->findChildren<QLabel*>())
        if (!label->pixmap().isNull()) icon = label;
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    const QImage triangle = icon->pixmap().toImage();
    // Counts clearly yellow pixels instead of comparing pictures, so the exact shade and the soft
    // edges do not matter. Each test adds 0 or 1.
    int yellow = 0;
    for (int y = 0; y < triangle.height(); ++y)
        for (int x = 0; x < triangle.width(); ++x) {
            const QColor pixel = triangle.pixelColor(x, y);
            yellow += pixel.alpha() > 200 && pixel.red() > 200 && pixel.green() > 150 && pixel.blue() < 100;
        }
    // A triangle fills only part of its square, so an eighth of the area is enough to tell it from
    // a blank or differently coloured icon.
    EXPECT_GT(yellow, triangle.width() * triangle.height() / 8);
    // With the panel gone the preview shows the error itself, so the status line drops it instead
    // of saying it twice.
    model_.setCompareMarking(false);
    EXPECT_EQ(view_->statusLine()->status().kind, compare::Status::Kind::none);
    EXPECT_EQ(view_->session().previewError(), "Alignment failed: no match");
}

TEST_F(CompareViewTest, NamesAreWrittenPerKeystrokeAndTheirLettersStayInTheField) {
    addRides(2);
    open();
    choosePairOnThePreview();
    waitForBuild();
    QLineEdit* name = view_->inspector()->nameA();
    name->setFocus();
    // Selected so that typing replaces the name that is there instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, "Cam");
    // Read without Enter or a change of focus, so the name must have been written while typing.
    EXPECT_EQ(model_.nameA(), "Cam");
    EXPECT_FALSE(view_->isCropping()); // the C went into the field
}

TEST_F(CompareViewTest, ACropIsKeptPerPairAtTheLanesShapeWithoutARebuild) {
    // The third ride is there to make a second pair later on.
    addRides(3);
    open();
    choosePairOnThePreview();
    waitForBuild();
    settle();
    const int builds = builds_;
    // The copied lane still shares its framing with the composition, so the change below can be
    // read through it without a new build.
    const LaneGeometry lane = view_->session().built()->lanes[1];
    view_->setFraming(1, Framing{0.5, 0, 2});
    EXPECT_EQ(lane.framing->value().zoom, 2);
    // The crop is stored under the lane's own width and height, so reading it back needs the same
    // shape.
    EXPECT_EQ(model_.compareFramings()[1].framing(lane.rect.width, lane.rect.height).zoom, 2);
    // Lane 1 is ride B; the set for ride A must stay untouched.
    EXPECT_TRUE(model_.compareFramings()[0].empty());
    view_->setFraming(7, Framing{0, 0, 3}); // no such lane
    settle();
    EXPECT_EQ(builds_.load(), builds);
    // Another ride B makes another pair, which starts without the first pair's crop.
    model_.setCompareBID(model_.rides()[2]->id());
    EXPECT_TRUE(model_.compareFramings()[1].empty());
}

TEST_F(CompareViewTest, ExportBuildsAtThePresetsFullSizeUnderTheRidersNames) {
    addRides(2);
    open();
    choosePairOnThePreview();
    model_.setNameA("Ann");
    model_.setNameB("Bo");
    waitForBuild();
    view_->showExport();
    auto* sheet = view_->findChild<ExportSheet*>();
    ASSERT_TRUE(sheet);
    // Atomic, because the writer may run on the export job's own thread.
    std::atomic<double> width = 0;
    // Replaces the writing of a file: the job still composes the comparison, but only its width is
    // noted.
    sheet->setWriter([&width](const BuiltComposition& built, const ExportPreset&,
                              const std::filesystem::path&, std::stop_token,
                              const Progress&) { width = built.renderSize.width; });
    sheet->start();
    // The writer refers to `width`, so the job must have ended before the test reads it or leaves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->job() && !sheet->job()->isRunning(); }, 30000));
    EXPECT_EQ(sheet->job()->title(), "Ann vs Bo · Race (real time)");
    EXPECT_EQ(sheet->job()->source(), "compare");
    // The export has to use the preset's width, not the smaller size the preview was built at.
    EXPECT_EQ(width.load(), double(sheet->currentPreset().width));
    sheet->reject();
}

TEST_F(CompareViewTest, TheExportSheetsLengthIsTheWrittenComparisonsInEitherMode) {
    addRides(2);
    open();
    choosePairOnThePreview();
    for (const CompareMode mode : {CompareMode::race, CompareMode::positionLocked}) {
        model_.setCompareMode(mode);
        waitForBuild();
        view_->showExport();
        auto* sheet = view_->findChild<ExportSheet*>();
        ASSERT_TRUE(sheet);
        // Starts at -1, which no length can equal, so a writer that was never called fails the
        // comparison.
        std::atomic<double> written = -1;
        sheet->setWriter([&written](const BuiltComposition& built, const ExportPreset&,
                                    const std::filesystem::path&, std::stop_token,
                                    const Progress&) { written = built.duration; });
        sheet->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->job() && !sheet->job()->isRunning(); }, 30000));
        // The sheet's length is known before the export and the composition's only after it, so
        // the two calculations must agree in both modes.
        EXPECT_NEAR(sheet->duration(), written.load(), 1e-9) << int(mode);
        sheet->reject();
        // Deferred deletions are not carried out by simply going round the loop. They are forced
        // here so that the next `findChild` finds the new sheet and not the closed one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CompareViewTest, PublishAsksForPostsOfTheComparison) {
    addRides(2);
    open();
    choosePair();
    // The button is enabled only with an alignment, so a click before this would do nothing.
    settle();
    view_->publishButton()->click();
    // The view only leaves a request in the model, naming the comparison as the source.
    ASSERT_TRUE(model_.posts().newPostRequest());
    EXPECT_EQ(model_.posts().newPostRequest()->source.kind, PublishPost::Source::Kind::compare);
}

TEST_F(CompareViewTest, LeavingTheWorkspacePausesThePreview) {
    addRides(2);
    open();
    choosePairOnThePreview();
    waitForBuild();
    view_->player().play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->player().isPlaying(); }, 10000));
    // Hiding the view is all the test does to leave the workspace; the pause is then waited for,
    // as the player reports it later.
    view_->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view_->player().isPlaying(); }, 10000));
}

} // namespace
} // namespace vexa::app
