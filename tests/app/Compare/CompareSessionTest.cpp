// The Compare workspace's alignment and preview build on a real model, a
// test-written ride and the real player, with a counting aligner and builder:
// what clears at once, what realigns and rebuilds and what never does, and how
// a new composition takes over the player.
#include "app/Compare/CompareSession.h"

#include "CompareTestRide.h"
#include "Core/VexaError.h"
#include "app/Preview/PreviewPlayer.h"

#include <QTest>
#include <QWidget>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace vexa::app::compare {
namespace {

// One mark at 1 s in both rides, with A's section running from 0 to `aEnd`. Changing only `aEnd`
// gives a different alignment with the same start of B. The 12 equals the test ride's length in
// seconds.
RideAlignment lineUp(double aEnd) {
    return RideAlignment::manual({SyncMark(1, 1)}, {0, aEnd}, 12);
}

// Runs a real session on the pair with replaceable aligning and composing. Tests set the members
// below to choose what the next job returns or throws, change the model, wait with
// `waitForBuild()` or `settle()` and then compare the counters.
class CompareSessionTest : public vexa::app::test::ComparePairTest {
  protected:
    void SetUp() override {
        OverlayConfig overlay;
        overlay.widgets.clear();
        model_.setOverlay(overlay);
        host_ = std::make_unique<QWidget>();
        // No waits before aligning and building: a test waits for the work itself.
        preview_ = new CompareSession::Preview(model_, {}, host_.get(), 0);
        player_ = &preview_->player();
    }
    // The session refers to the preview, which has `host_` as its parent, so the session has to go
    // first.
    void TearDown() override {
        session_.reset();
        host_.reset();
    }
    // A session whose alignment is `alignment_` (or the model's own when `own`).
    void open(bool own = false) {
        // Left empty, this makes the session use the model's own alignment.
        CompareSession::Align align;
        if (!own)
            align = [this]() -> AppModel::AlignmentJob {
                // Counts the jobs asked for, whether they succeed or throw.
                ++aligns_;
                // Failure is chosen when the job is made, so a test sets `alignError_` before the
                // change that starts the realignment.
                if (alignError_)
                    return [](std::stop_token) -> RideAlignment {
                        throw VexaError::alignmentFailed("no match");
                    };
                // The job carries its own copy, so a later change to `alignment_` reaches only
                // later jobs.
                return [alignment = alignment_](std::stop_token) { return alignment; };
            };
        CompareSession::Compose compose = [this](const CompositionFactory::CompareRequest& request,
                                                 std::stop_token stop) {
            ++builds_;
            // Records which alignment the latest build was given.
            lastEnd_ = request.alignment.aEnd;
            // Keeps a build running until the test lets go or the session stops it. Without the
            // stop check an overtaken build would spin for as long as `hold_` is set.
            while (hold_ && !stop.stop_requested())
                std::this_thread::yield();
            // Read after the hold, so a held build goes by the value at its release, not at its
            // start.
            if (failBuilds_) throw VexaError::exportFailed("no disk");
            return CompositionFactory::compare(request, stop);
        };
        session_ = std::make_unique<CompareSession>(model_, *preview_, nullptr, align, compose, 0);
        // Counts each change that arrives with a build error present, so an error that shows
        // briefly and is then cleared still leaves a trace.
        QObject::connect(session_.get(), &CompareSession::changed, [this] {
            if (session_->buildError()) ++errorsShown_;
        });
        // Activated last, once the counter is connected, because an inactive session does not
        // realign.
        session_->setActive(true);
    }
    void waitForBuild() {
        // `built()` alone is not enough: it keeps the previous composition while a new one is on
        // its way. A failed ASSERT in this helper ends only the helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return session_->built() && !session_->builder().building() && !session_->isAligning(); },
            20000));
    }
    // Lets every realignment and build the changes so far started run out.
    void settle() {
        // Asks for no composition, so unlike `waitForBuild()` it also ends after failures and
        // cleared alignments.
        ASSERT_TRUE(QTest::qWaitFor([&] { return session_->isSettled(); }, 20000));
    }

    std::unique_ptr<QWidget> host_;
    CompareSession::Preview* preview_ = nullptr;
    PreviewPlayer* player_ = nullptr;
    std::unique_ptr<CompareSession> session_;
    RideAlignment alignment_ = lineUp(10);
    bool alignError_ = false;
    // The members used inside the compose function are atomic, since it runs while the test's own
    // thread is waiting or changing them.
    std::atomic<bool> failBuilds_ = false;
    std::atomic<bool> hold_ = false;
    std::atomic<int> builds_ = 0;
    std::atomic<double> lastEnd_ = 0;
    int aligns_ = 0;
    int errorsShown_ = 0;
};

TEST_F(CompareSessionTest, APairLinesUpAndBuildsAtThePreviewSize) {
    open();
    choosePair();
    waitForBuild();
    EXPECT_EQ(session_->alignment(), alignment_);
    EXPECT_FALSE(session_->alignError());
    EXPECT_EQ(session_->built()->renderSize.width, 1280);
    EXPECT_EQ(session_->built()->lanes.size(), 2u);
    EXPECT_TRUE(player_->hasItem());
    // A new composition is loaded but does not start by itself.
    EXPECT_FALSE(player_->isPlaying());
}

TEST_F(CompareSessionTest, TheSameRideTwiceOrNoRideClearsTheAlignmentAtOnce) {
    open();
    choosePair();
    waitForBuild();
    // First ride A chosen again as B, then no ride B at all.
    for (std::optional<UUID> b : {std::optional(a_->id()), std::optional<UUID>()}) {
        // Goes back to a valid pair, so that each case starts from an existing alignment.
        model_.setCompareBID(b_->id());
        settle();
        ASSERT_TRUE(session_->alignment());
        const auto built = session_->built();
        model_.setCompareBID(b);
        settle();
        EXPECT_FALSE(session_->alignment());
        EXPECT_FALSE(session_->alignError());
        EXPECT_FALSE(session_->isAligning());
        EXPECT_EQ(session_->built(), built); // the last composition stays
        EXPECT_TRUE(player_->hasItem());
    }
}

TEST_F(CompareSessionTest, ManualSyncWithoutMarksShowsNoPreview) {
    // The model's own alignment is needed here: the given one would line up whatever the marks
    // are.
    open(true);
    model_.setCompareSync(RideAlignment::Method::manual);
    choosePair();
    model_.setCompareMarks({SyncMark(2, 1)});
    waitForBuild();
    // No marks is not an error, but unlike an incomplete pair it also takes away the composition
    // and the player's item.
    model_.setCompareMarks({});
    settle();
    EXPECT_FALSE(session_->alignment());
    EXPECT_FALSE(session_->alignError());
    EXPECT_FALSE(session_->built());
    EXPECT_FALSE(player_->hasItem());
    EXPECT_FALSE(session_->previewBuilding());
}

TEST_F(CompareSessionTest, MarksEditedUnderGPSRealignNothing) {
    open();
    choosePair();
    waitForBuild();
    model_.setCompareSync(RideAlignment::Method::gps); // the rides have no GPS: the check chose marks
    settle();
    // Taken after settling, so that work started by the switch to GPS is not counted against the
    // marks.
    const int aligns = aligns_, builds = builds_;
    model_.setCompareMarks({SyncMark(3, 4)});
    settle();
    EXPECT_EQ(aligns_, aligns);
    EXPECT_EQ(builds_.load(), builds);
}

TEST_F(CompareSessionTest, ARideWithoutGPSTurnsSyncToMarksAndGPSThenFailsWithItsName) {
    open(true);
    choosePair();
    settle();
    EXPECT_EQ(model_.compareSync(), RideAlignment::Method::manual);
    model_.setCompareSync(RideAlignment::Method::gps); // not overruled for the same pair
    settle();
    EXPECT_EQ(model_.compareSync(), RideAlignment::Method::gps);
    ASSERT_TRUE(session_->alignError());
    // Only the end is compared, which leaves room for wording in front of the ride's name.
    EXPECT_TRUE(session_->alignError()->endsWith("A has no GPS — switch Sync to Manual marks"))
        << session_->alignError()->toStdString();
    EXPECT_FALSE(session_->alignment());
}

TEST_F(CompareSessionTest, AFailedAlignmentRemovesThePreview) {
    open();
    choosePair();
    waitForBuild();
    alignError_ = true;
    // Setting `alignError_` starts nothing; the moved Out is what asks for a new job.
    a_->setClip({0, 9});
    settle();
    EXPECT_EQ(session_->alignError(), "Alignment failed: no match");
    EXPECT_FALSE(session_->built());
    EXPECT_FALSE(player_->hasItem());
    // The preview repeats the alignment's error in place of the picture.
    EXPECT_EQ(session_->previewError(), session_->alignError());
}

TEST_F(CompareSessionTest, ANewAlignmentWithTheSameStartOfBRebuilds) {
    open();
    choosePair();
    waitForBuild();
    settle();
    const int builds = builds_;
    // Changed before the clip, because the clip change makes the job that copies it.
    alignment_ = lineUp(8); // A's Out moved: B still starts where it did
    a_->setClip({0, 8});
    settle();
    EXPECT_EQ(builds_.load(), builds + 1);
    EXPECT_DOUBLE_EQ(lastEnd_.load(), 8);
}

TEST_F(CompareSessionTest, AFailedBuildKeepsThePreviewAndShowsItsError) {
    open();
    choosePair();
    waitForBuild();
    const auto built = session_->built();
    failBuilds_ = true;
    // A name is part of the build and not of the alignment, so this starts a build alone.
    model_.setNameA("Ann");
    settle();
    EXPECT_EQ(session_->buildError(), "Export failed: no disk");
    EXPECT_EQ(session_->built(), built);
    EXPECT_TRUE(player_->hasItem());
    failBuilds_ = false;
    // A different name again, since a change is needed to start another build.
    model_.setNameA("Anna");
    settle();
    EXPECT_FALSE(session_->buildError());
    EXPECT_NE(session_->built(), built);
}

TEST_F(CompareSessionTest, ABuildOvertakenByANewerOneReportsNoError) {
    open();
    choosePair();
    waitForBuild();
    hold_ = true;
    failBuilds_ = true;
    model_.setNameA("Ann");
    // The first build must be under way before the next change, or there would be nothing to
    // overtake.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_->builder().building(); }, 5000));
    failBuilds_ = false;
    model_.setNameA("Anna"); // overtakes the held run, which then fails
    // Waits until the builder has taken on the newer key before releasing the hold, which applies
    // to the second build too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_->builder().key()->names[0] == "Anna"; }, 5000));
    hold_ = false;
    settle();
    // Looking at `buildError()` alone would miss an error that the newer build had already
    // cleared.
    EXPECT_EQ(errorsShown_, 0);
    EXPECT_FALSE(session_->buildError());
}

TEST_F(CompareSessionTest, ARebuildWhilePlayingKeepsTheTimeAndTheRate) {
    open();
    choosePair();
    waitForBuild();
    player_->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player_->time() >= 1.0; }, 10000));
    const auto built = session_->built();
    model_.setNameB("Bo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_->built() != built; }, 20000));
    // Read as soon as the new composition is in: a player starting over would be near 0 here.
    const double installedAt = player_->time();

    EXPECT_GE(installedAt, 1.0);
    // The time has to move on from there, so resuming is checked by progress and not just by
    // state.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return player_->isPlaying() && player_->time() > installedAt; }, 10000));
    EXPECT_DOUBLE_EQ(player_->rate(), 1.0);
}

TEST_F(CompareSessionTest, ANewNameOrWidgetRedrawsOverTheTracksThePlayerHasAndOtherChangesReplaceThem) {
    open();
    choosePair();
    waitForBuild();
    settle();
    struct Case {
        const char* change;
        std::function<void(AppModel&)> apply;
        // Whether the player's item survives the change. The cases run in order on one session,
        // each on top of the state the one before left.
        bool keepsItem;
    } cases[] = {
        {"widgets",
         [](AppModel& m) {
             OverlayConfig overlay = m.overlay();
             overlay.widgets = {WidgetKind::label};
             m.setOverlay(overlay);
         },
         true},
        {"name A", [](AppModel& m) { m.setNameA("Annabelle"); }, true},
        {"name B", [](AppModel& m) { m.setNameB("Bo"); }, true},
        {"mode", [](AppModel& m) { m.setCompareMode(CompareMode::positionLocked); }, false},
        {"name and sound together",
         [](AppModel& m) {
             m.setNameA("Ann");
             m.setCompareAudio(CompareAudio::none);
         },
         false},
    };
    // In the last case the name alone would keep the item, but the sound needs other tracks, so
    // the combined change must replace it.
    for (const Case& c : cases) {
        const auto built = session_->built();
        const auto item = player_->player().currentItem();
        const auto frame = player_->frame();
        c.apply(model_);
        ASSERT_TRUE(QTest::qWaitFor([&] { return session_->built() != built; }, 20000)) << c.change;
        EXPECT_EQ(player_->player().currentItem() == item, c.keepsItem) << c.change;
        // The player is paused, so a different frame shows that the change was drawn, whether or
        // not the item was kept.
        EXPECT_TRUE(QTest::qWaitFor([&] { return player_->frame() != frame; }, 20000)) << c.change;
        settle();
    }
}

TEST_F(CompareSessionTest, OffScreenNothingRealigns) {
    open();
    choosePair();
    waitForBuild();
    settle();
    session_->setActive(false);
    const int aligns = aligns_;
    a_->setClip({0, 7});
    settle();
    EXPECT_EQ(aligns_, aligns);
    session_->setActive(true);
    settle();
    // The clip change missed while inactive is made up for by a single alignment on return.
    EXPECT_EQ(aligns_, aligns + 1);
}

} // namespace
} // namespace vexa::app::compare
