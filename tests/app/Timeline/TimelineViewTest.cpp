// The Timeline workspace on a real model, a test-written ride and the real player:
// the first build, what rebuilds and what never does, the card pick, crop on the
// selected clip's lane, the modes, the empty state and the launch options.
#include "app/Timeline/TimelineView.h"

#include "app/Core/AppModel.h"
#include "app/Core/JobList.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Inspect/LogoSection.h"
#include "app/Preview/InspectorColumn.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/TrimStrip.h"
#include "app/Timeline/ClipCard.h"
#include "app/Timeline/ClipEditors.h"
#include "app/Timeline/TimelineInspector.h"
#include "app/Timeline/TimelineStrip.h"
#include "app/Timeline/TransitionChip.h"
#include "app/Timeline/TransitionControls.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

// Runs the Timeline workspace against a real model, a generated 12 s movie and the real player,
// and checks what the user sees and how often the montage is built. The fixture seeds the model,
// then wraps the montage function so that builds are counted and can be held back. A test changes
// the model or sends clicks and keys; the view answers by refreshing its widgets, moving the
// playhead or starting a build in the background. Because refreshes are coalesced and builds
// debounced, a test has to wait for the view to settle before it trusts a build count.
std::shared_ptr<const Ride> writtenRide(const std::filesystem::path& folder) {
    vexa::test::TestMovie movie;
    movie.width = 320;
    movie.height = 180;
    movie.frameDuration = {1, 30};
    movie.frameCount = 360; // 12 s
    const auto file = folder / "ride.mp4";
    vexa::test::writeTestMovie(file, movie);
    return Ride::load({file});
}

// What a panel shows, in order: its labels, buttons and pickers with their state.
QStringList shownTexts(const QWidget& panel) {
    QStringList texts;
    // The search covers the whole widget tree, hidden widgets included, so two panels give equal
    // lists only if they made the same children in the same order.
    for (const QWidget* widget : panel.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget)) texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text() + (button->isChecked() ? QStringLiteral(" on") : QString());
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) texts << combo->currentText();
    }
    return texts;
}

// GoogleTest makes a new fixture for each test, so the model, the view and the build count start
// fresh; only the folder and the loaded ride are shared.
class TimelineViewTest : public testing::Test {
  protected:
    void SetUp() override {
        // Being static, the movie is written and loaded by the first test alone, and later tests
        // reuse the ride.
        static std::shared_ptr<const Ride> ride = writtenRide(folder_.path());
        // The model is the item's QObject parent and deletes it, so item_ is a plain pointer.
        item_ = new RideItem(ride, &model_);
        vexa::app::test::ModelSeed::setRides(model_, {item_});
        OverlayConfig overlay;
        overlay.widgets.clear();
        model_.setOverlay(overlay);
    }
    // Three clips of 4 s joined by cuts.
    void addClips() {
        for (double start : {0.0, 4.0, 8.0}) {
            // Adding takes the item's range of that moment, so the range must be set first. The
            // clips cover 0…4, 4…8 and 8…12 s of the ride and, joined by cuts, the same seconds of
            // the video. The item itself is left at 8…12.
            item_->setClip({start, start + 4});
            model_.addToTimeline(*item_, false);
        }
    }
    void open() {
        TimelineView::Montage counted = [this](const CompositionFactory::MontageRequest& request,
                                               std::stop_token stop) {
            // Counted before the wait, so a test can see that a build has begun while it is still
            // held.
            ++builds_;
            // Blocks only while the flag is true; when no test holds builds, it returns at once.
            buildsHeld_.wait(true);
            return CompositionFactory::montage(request, stop);
        };
        view_ = std::make_unique<TimelineView>(model_, nullptr, counted);
        view_->resize(1280, 760);
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    }
    // Both conditions are needed: after a change, built() can still be the previous montage while
    // the next one is under way.
    void waitForBuild() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return view_->built() && !view_->builder().building(); }, 20000));
    }
    // Lets coalesced refreshes and a debounced build run to the end.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return view_->isSettled(); }, 20000));
    }
    // Looks the id up by position at each call, so after a deletion or a duplicate the same index
    // can name another clip.
    const UUID& clip(size_t i) const { return model_.timeline()[i].id; }
    void letBuildsGo() {
        // The flag is cleared before the notify, since a woken waiter checks the value again and
        // would go back to sleep on true.
        buildsHeld_ = false;
        buildsHeld_.notify_all();
    }
    // Also runs when a failed assertion ends a test early; a build still held would otherwise
    // never finish.
    void TearDown() override { letBuildsGo(); }

    // Static like the ride made from it, so the movie file outlives the single fixture.
    static inline vexa::test::TemporaryFolder folder_;
    AppModel model_;
    RideItem* item_ = nullptr;
    // Atomic because builds count and wait on another thread while the test reads and sets these.
    std::atomic<int> builds_ = 0;
    std::atomic<bool> buildsHeld_ = false;
    // Declared last and so destroyed first, while the model and the counters its montage function
    // uses still exist.
    std::unique_ptr<TimelineView> view_;
};

TEST_F(TimelineViewTest, AnEmptyTimelineShowsThePlaceholderAndDisablesWhatNeedsClips) {
    model_.setMode(WorkspaceMode::timeline);
    open();
    EXPECT_TRUE(view_->goToEditButton()->isVisible());
    for (QToolButton* button : {view_->exportButton(), view_->publishButton()})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(view_->cropAction()->isEnabled());
    EXPECT_FALSE(view_->widgetsAction()->isEnabled());
    // The shortcut has to respect the disabled state too, not just the toolbar button.
    QTest::keyClick(view_.get(), Qt::Key_C);
    EXPECT_FALSE(view_->isCropping());
    // The button toggles: the first click hides the inspector, the second brings it back.
    view_->inspectorButton()->click();
    EXPECT_FALSE(view_->inspector()->isVisible());
    view_->inspectorButton()->click();
    EXPECT_TRUE(view_->inspector()->isVisible());
    view_->goToEditButton()->click();
    EXPECT_EQ(model_.mode(), WorkspaceMode::edit);
    EXPECT_EQ(builds_.load(), 0);
}

TEST_F(TimelineViewTest, CropSelectionAndPlayheadBuildNothing) {
    addClips();
    open();
    waitForBuild();
    EXPECT_EQ(builds_.load(), 1);
    EXPECT_EQ(view_->built()->renderSize, (image::Size{1280, 720}));
    EXPECT_EQ(view_->playhead(), 0);

    // Two clips of 4 s come before the third, so its first frame is at 8 s.
    view_->pick(clip(2));
    EXPECT_EQ(view_->playhead(), 8.0);
    view_->setCropping(true);
    // The first argument is the lane's id, which is the clip's index in the timeline.
    view_->setFraming(2, Framing{0.1, 0, 1.5});
    EXPECT_EQ(model_.timeline()[2].framings.framing(1280, 720).zoom, 1.5);
    // Settling first gives a wrongly scheduled build the time to start and be counted.
    settle();
    EXPECT_EQ(builds_.load(), 1);

    // A burst of trims gives one build.
    for (int i = 1; i <= 20; ++i) {
        // The end goes from 3.95 down to 3.0 s. Events run after each step, so the single build
        // comes from the debounce and not from all the changes falling into one turn.
        model_.updateClip(clip(0), [i](TimelineClip& c) { c.end = 4 - i * 0.05; });
        QCoreApplication::processEvents();
    }
    settle();
    EXPECT_EQ(builds_.load(), 2);
    // A fade is part of the montage, unlike a framing, so it costs a build.
    model_.setEndFade(1.5);
    settle();
    EXPECT_EQ(builds_.load(), 3);
}

TEST_F(TimelineViewTest, TheCardsPicturesWaitForThePreviewsFirstFrame) {
    addClips();
    // Set before the view opens, because opening starts the first build.
    buildsHeld_ = true;
    open();
    // A count of 1 means the build has begun and is now waiting on the flag, so no frame can have
    // arrived yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return builds_.load() == 1; }, 20000));
    const auto cards = view_->strip()->cards();
    ASSERT_EQ(cards.size(), 3u);
    for (ClipCard* card : cards)
        EXPECT_EQ(card->thumbnailLoads(), 0);
    letBuildsGo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards.front()->thumbnailLoads() > 0; }, 20000));
    EXPECT_NE(view_->player().frame(), nullptr);
    // One load for each card: the first frame must not set off repeated loads.
    for (ClipCard* card : cards)
        EXPECT_EQ(card->thumbnailLoads(), 1);
    // Loads are counted when they start; the pictures come later, hence a second wait.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(cards.begin(), cards.end(), [](ClipCard* c) { return c->hasThumbnail(); });
        },
        20000));
}

TEST_F(TimelineViewTest, ARebuildKeepsThePlaceAndThePlayState) {
    addClips();
    open();
    waitForBuild();
    view_->pick(clip(2));
    // The seek is asynchronous, so the test waits for the player itself to arrive, with 0.1 s of
    // margin, before it plays.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view_->player().player().currentTime().seconds() >= 7.9; }, 10000));
    view_->player().play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->player().isPlaying(); }, 10000));
    // Forces a rebuild in the middle of playback without moving any clip.
    model_.setStartFade(1.0);
    settle();
    EXPECT_EQ(builds_.load(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view_->player().isPlaying(); }, 10000));
    // Playback runs on from 8 s, so only a lower bound holds; a rebuild that started over would
    // fall below it.
    EXPECT_GE(view_->playhead(), 8.0);
}

// The build frames each clip for the preview's shape in its task; the
// segments the model times the clips by leave every clip centred.
TEST_F(TimelineViewTest, TheBuildFramesEachClipForThePreviewsShape) {
    addClips();
    const Framing framed{0.2, 0, 1.5};
    // Set at 1920 × 1080 but expected in a 1280 × 720 build: both are 16:9, and a framing goes by
    // shape.
    model_.updateClip(clip(1), [&](TimelineClip& c) { c.framings.setFraming(1920, 1080, framed); });
    open();
    waitForBuild();
    ASSERT_EQ(view_->built()->renderSize, (image::Size{1280, 720}));
    ASSERT_EQ(view_->built()->lanes.size(), 3u);
    ASSERT_TRUE(view_->built()->lanes[1].framing);
    EXPECT_EQ(view_->built()->lanes[1].framing->value(), framed);
    EXPECT_TRUE(view_->built()->lanes[0].framing->value().isCentered());
    EXPECT_TRUE(model_.clipSegments()[1]->framing.isCentered());
}

TEST_F(TimelineViewTest, CropEditsTheSelectedClipsLaneOnly) {
    addClips();
    // The first clip's source is gone: the second clip is shown by the first lane.
    model_.updateClip(clip(0), [](TimelineClip& c) { c.sourceID = UUID::random(); });
    open();
    waitForBuild();
    ASSERT_EQ(view_->built()->lanes.size(), 2u);
    model_.setSelectedClipID(clip(1));
    // The index counts timeline clips and the lane counts built ones, so here clip index 1 goes
    // with built lane 0.
    const auto lane = view_->selectedLane();
    ASSERT_TRUE(lane);
    EXPECT_EQ(lane->index, 1u);
    // The selected lane shares its framing with the built montage. That is how a crop reaches the
    // picture without a build.
    EXPECT_EQ(lane->lane.framing, view_->built()->lanes[0].framing);
    view_->setCropping(true);
    view_->setFraming(0, Framing{0, 0, 2}); // another lane id: nothing
    EXPECT_EQ(model_.timeline()[1].framings.framing(1280, 720).zoom, 1);
    view_->setFraming(1, Framing{0, 0, 2});
    EXPECT_EQ(model_.timeline()[1].framings.framing(1280, 720).zoom, 2);
    // Read through the lane fetched before the edit, which shows that the framing is changed in
    // place.
    EXPECT_EQ(lane->lane.framing->value().zoom, 2);
    settle();
    EXPECT_EQ(builds_.load(), 1);
}

TEST_F(TimelineViewTest, ModesExcludeEachOtherAndCropShowsTheSelectedClip) {
    addClips();
    open();
    waitForBuild();
    model_.setSelectedClipID(clip(1));
    // Widget moving and playback are both on beforehand, so that entering crop has something to
    // switch off.
    view_->setMovingWidgets(true);
    view_->player().play();
    view_->cropAction()->trigger();
    EXPECT_TRUE(view_->isCropping());
    EXPECT_FALSE(view_->isMovingWidgets());
    EXPECT_FALSE(view_->player().isPlaying());
    EXPECT_DOUBLE_EQ(view_->playhead(), 5.5); // lane 4…8 s: 1.5 s in
    // While cropping, a new selection moves the playhead by itself: 8 + 1.5 = 9.5 s.
    model_.setSelectedClipID(clip(2));
    EXPECT_DOUBLE_EQ(view_->playhead(), 9.5);
    view_->widgetsAction()->trigger();
    EXPECT_TRUE(view_->isMovingWidgets());
    EXPECT_FALSE(view_->isCropping());
}

// A card pick in crop mode lands on the telling frame of the chosen clip, not on
// its first frame; the clip editor's strip zooms onto the clip now chosen.
TEST_F(TimelineViewTest, ACardPickInCropModeShowsTheClipAndTheStripFitsIt) {
    addClips();
    model_.setSelectedClipID(clip(0));
    open();
    waitForBuild();
    view_->setCropping(true);
    view_->pick(clip(2));
    EXPECT_DOUBLE_EQ(view_->playhead(), 9.5); // lane 8…12 s: 1.5 s in
    // The playhead jumps at once but the player seeks in its own time, so its position is read
    // only after the seeks settle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->player().seeksSettled(); }, 5000));
    EXPECT_NEAR(view_->player().player().currentTime().seconds(), 9.5, 0.01);

    auto* trimmer = qobject_cast<ClipTrimmer*>(view_->editor());
    ASSERT_TRUE(trimmer);
    // The window is in seconds of the ride, where the third clip covers 8…12.
    const ClosedRange window = trimmer->strip()->window();
    EXPECT_LE(window.lower, 8.0);
    EXPECT_GE(window.upper, 12.0);
    model_.setSelectedClipID(clip(0)); // the window of clip 3 would show it in a corner
    QCoreApplication::processEvents();
    const ClosedRange first = trimmer->strip()->window();
    EXPECT_LE(first.lower, 0.0);
    EXPECT_GE(first.upper, 4.0);
    // Rules out a strip that simply widened to the whole ride, which would also contain 0…4.
    EXPECT_LT(first.upper, window.upper);
}

// Esc closes a cut's popover, whichever of its controls has the focus.
TEST_F(TimelineViewTest, EscClosesTheTransitionPopover) {
    addClips();
    open();
    waitForBuild();
    TransitionChip* chip = view_->strip()->chips().at(0);
    // Once with the focus left where opening put it, once with it on a tile inside.
    for (bool focusInside : {false, true}) {
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(chip->width() / 2, chip->height() - 5));
        // A QPointer becomes null when its object is deleted, so the wait below accepts a popover
        // that is hidden or gone.
        QPointer<TransitionPopover> popover = chip->popover();
        ASSERT_TRUE(popover);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        if (focusInside) popover->controls()->tile(TransitionKind::flash)->setFocus();
        // Sent to the window rather than a widget, so the key takes the route of a real press to
        // whatever has the focus.
        QTest::keyClick(popover->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popover || !popover->isVisible(); }, 2000)) << focusInside;
    }
}

// A click on the card already selected, as a clip just added is, shows the
// clip's telling frame in crop mode as a click on any other card does.
TEST_F(TimelineViewTest, ACropModeClickOnTheSelectedCardShowsItsTellingFrame) {
    addClips();
    // Selected beforehand, so the click changes no selection and the seek must come from the click
    // itself.
    model_.setSelectedClipID(clip(2));
    open();
    waitForBuild();
    view_->setCropping(true);
    ClipCard* card = view_->strip()->cards().at(2);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    EXPECT_EQ(model_.selectedClipID(), clip(2));
    EXPECT_DOUBLE_EQ(view_->playhead(), 9.5); // lane 8…12 s: 1.5 s in
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->player().seeksSettled(); }, 5000));
    EXPECT_NEAR(view_->player().player().currentTime().seconds(), 9.5, 0.01);
}

TEST_F(TimelineViewTest, RemovingTheLastClipClearsThePreview) {
    item_->setClip({0, 4});
    model_.addToTimeline(*item_, false);
    open();
    waitForBuild();
    model_.deleteClip(clip(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view_->built(); }, 5000));
    EXPECT_FALSE(view_->player().hasItem());
    EXPECT_TRUE(view_->goToEditButton()->isVisible());
    model_.addToTimeline(*item_, false); // builds at once again
    waitForBuild();
    // The first build and the one after adding again; clearing the preview takes none.
    EXPECT_EQ(builds_.load(), 2);
}

TEST_F(TimelineViewTest, TheSelectedClipsEditorFollowsTheSelection) {
    addClips();
    model_.setSelectedClipID(clip(1));
    open();
    auto* trimmer = qobject_cast<ClipTrimmer*>(view_->editor());
    ASSERT_TRUE(trimmer);
    EXPECT_EQ(trimmer->header()->titleLabel()->text(), QStringLiteral("Clip 2"));
    // These are times in the ride, followed by the clip's length.
    EXPECT_EQ(trimmer->header()->detailLabel()->text(), QStringLiteral("ride · 0:04.0–0:08.0 · 0:04.0"));
    EXPECT_TRUE(trimmer->header()->leftButton()->isEnabled());
    trimmer->header()->duplicateButton()->click();
    // The strip and editor refresh on a later turn of the event loop, so events must run before
    // the next check.
    QCoreApplication::processEvents();
    ASSERT_EQ(model_.timeline().size(), 4u);
    // The copy lands right after its original, at index 2, and becomes the selection.
    EXPECT_EQ(model_.selectedClipID(), clip(2));
    view_->setFocus();
    QTest::keyClick(view_.get(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(model_.timeline().size(), 3u);
    // Deleting the copy moves the old third clip into its index, and the selection passes to that
    // clip.
    EXPECT_EQ(model_.selectedClipID(), clip(2)); // the last clip
    model_.setSelectedClipID(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(view_->editor(), nullptr);
}

TEST_F(TimelineViewTest, OnlyTheTimelinesPhotosAreWatchedForTheirLook) {
    // A view made over thousands of photos connected to each; it watches the
    // ones its clips show, those added to the timeline too.
    QList<PhotoItem*> photos;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        photos << new PhotoItem(vexa::app::test::paperPhoto(name), &model_);
    vexa::app::test::ModelSeed::setPhotos(model_, photos);
    model_.addToTimeline(*photos[0]);
    open();
    waitForBuild();
    // Added after the view was made, so the set of watched photos has to follow the timeline.
    model_.addToTimeline(*photos[1]);
    settle();
    // Only the difference matters below, so the builds so far are taken as the base.
    const int builds = builds_.load();
    ImageAdjustments brighter;
    brighter.exposure = 0.5;
    photos[1]->setAdjust(brighter);
    settle();
    EXPECT_EQ(builds_.load(), builds + 1);
    const auto watched = [&](PhotoItem* photo) {
        // disconnect returns true only if there was a connection to remove. The check therefore
        // ends the watching, and must come last and once for each photo.
        return QObject::disconnect(photo, &PhotoItem::adjustChanged, view_.get(), nullptr);
    };
    EXPECT_TRUE(watched(photos[0]));
    EXPECT_TRUE(watched(photos[1]));
    EXPECT_FALSE(watched(photos[2]));
}

TEST_F(TimelineViewTest, TimelineRidesListsEachRideOnce) {
    // A second item on the same loaded ride: the list tells items apart and keeps the order of
    // first use, so one, other, one gives two entries.
    auto* other = new RideItem(item_->ride(), &model_);
    vexa::app::test::ModelSeed::setRides(model_, {item_, other});
    model_.addToTimeline(*item_, false);
    model_.addToTimeline(*other, false);
    model_.addToTimeline(*item_, false);
    open();
    EXPECT_EQ(view_->timelineRides(), (QList<RideItem*>{item_, other}));
}

TEST_F(TimelineViewTest, TheClipTrimmersTrimModeKeepsOrPutsTheClipBack) {
    addClips();
    model_.setSelectedClipID(clip(1));
    open();
    auto* trimmer = qobject_cast<ClipTrimmer*>(view_->editor());
    ASSERT_TRUE(trimmer);
    TrimStrip* strip = trimmer->strip();
    view_->setFocus();
    QTest::keyClick(view_.get(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(strip->isTrimming());
    // What a grip drag writes: the clip, never the ride's own In and Out.
    const ClosedRange ridesOwn = item_->clip();
    model_.updateClip(clip(1), [](TimelineClip& c) { c.end = 6.5; });
    QCoreApplication::processEvents();
    // A replaced strip would lose its trim mode in the middle of a drag.
    EXPECT_EQ(trimmer->strip(), strip); // the same strip stays
    EXPECT_EQ(strip->inputs().range, (ClosedRange{4, 6.5}));
    QTest::keyClick(view_.get(), Qt::Key_Escape);
    EXPECT_FALSE(strip->isTrimming());
    // Esc restores the range the clip had when trimming began, 4…8.
    EXPECT_EQ(model_.timeline()[1].range(), (ClosedRange{4, 8}));

    QTest::keyClick(view_.get(), Qt::Key_T, Qt::ControlModifier);
    model_.updateClip(clip(1), [](TimelineClip& c) { c.start = 5; });
    QCoreApplication::processEvents();
    // Return keeps the new start, so the clip ends up at 5…8.
    QTest::keyClick(view_.get(), Qt::Key_Return);
    EXPECT_FALSE(strip->isTrimming());
    EXPECT_EQ(model_.timeline()[1].range(), (ClosedRange{5, 8}));
    // The item still has the 8…12 left by adding the clips; trimming a timeline clip must not
    // write to it.
    EXPECT_EQ(item_->clip(), ridesOwn);
}

TEST_F(TimelineViewTest, TheInspectorIsMadeOnceShownAndTheViewWorksBefore) {
    addClips();
    model_.setSelectedClipID(clip(1));
    // Made by hand instead of with open(), because the inspector has to be hidden before the view
    // is first shown.
    TimelineView view(model_);
    auto* column = view.findChild<InspectorColumn*>();
    ASSERT_TRUE(column);
    view.resize(1280, 760);
    // A column hidden from the start makes nothing; keys and toolbar work without it.
    view.inspectorButton()->click();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    EXPECT_FALSE(column->hasContent());
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_W);
    EXPECT_TRUE(view.isMovingWidgets());
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isMovingWidgets());
    // Deletes the selected clip, leaving 2 of 3, without an inspector to help.
    QTest::keyClick(&view, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(model_.timeline().size(), 2u);
    view.exportButton()->click();
    auto* sheet = view.findChild<ExportSheet*>();
    ASSERT_TRUE(sheet);
    sheet->reject();
    EXPECT_FALSE(column->hasContent());

    // Shown, the column makes it on a later turn, the same as one made at once.
    view.inspectorButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->hasContent(); }, 5000));
    EXPECT_TRUE(view.inspector()->isVisible());
    // Its sections below the first screenful follow on their own, turn by turn.
    // The overlay's last section, the logo, is the last part made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.inspector()->findChild<LogoSection*>(); }, 5000));
    TimelineInspector eager(model_);
    // The view hands its rides to its own inspector, so this one needs the same list for the texts
    // to match.
    eager.setRides(view.timelineRides());
    ASSERT_TRUE(eager.music()); // asked for, the rest is made at once
    EXPECT_EQ(shownTexts(*view.inspector()), shownTexts(eager));
}

TEST_F(TimelineViewTest, ExportIsAJobOfTheListAtThePresetsFullSize) {
    addClips();
    open();
    waitForBuild();
    view_->exportButton()->click();
    auto* sheet = view_->findChild<ExportSheet*>();
    ASSERT_TRUE(sheet);
    // Atomic so that the writer may run on another thread than the test that reads them.
    std::atomic<double> width = 0, duration = 0;
    // Stands in for the encoder: it records the montage it was given and writes a few bytes, so
    // the test covers the job and the request but no encoding.
    sheet->setWriter([&](const BuiltComposition& built, const ExportPreset&,
                         const std::filesystem::path& file, std::stop_token, const Progress&) {
        width = built.renderSize.width;
        duration = built.duration;
        std::ofstream(file) << "movie";
    });
    sheet->start();
    Job* job = sheet->job();
    ASSERT_TRUE(job);
    // The job belongs to the model's list, which lets it go on after the sheet is closed.
    EXPECT_NE(std::find(model_.jobs().jobs().begin(), model_.jobs().jobs().end(), job),
              model_.jobs().jobs().end());
    sheet->reject(); // the export goes on without its sheet
    ASSERT_TRUE(QTest::qWaitFor([&] { return !job->isRunning(); }, 30000));
    EXPECT_EQ(job->state(), Job::State::succeeded) << job->error().toStdString();
    EXPECT_EQ(job->title(), "Timeline · 3 clips");
    EXPECT_EQ(job->source(), "timeline");
    // The preview is built at 1280 × 720, while the export montage takes its size from the preset.
    EXPECT_EQ(width.load(), double(ExportPreset::defaultPreset().width));
    EXPECT_NEAR(duration.load(), 12, 0.05);
}

} // namespace
} // namespace vexa::app
