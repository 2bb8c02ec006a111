// The rules of the Align Data sheet as plain values: hand changes, placements,
// drags, the clock fix and what Done commits.
#include "app/Activity/AlignState.h"

#include <gtest/gtest.h>

namespace vexa::app {
namespace {

using Method = ActivityAlignment::Method;

TEST(AlignStateTest, TextsOfTheOffsetAndTheNudges) {
    EXPECT_EQ(AlignState::startText(-75.25), QStringLiteral("Clip starts \u22121:15.2 into the activity"));
    EXPECT_EQ(AlignState::startText(0), QStringLiteral("Clip starts 0:00.0 into the activity"));
    EXPECT_EQ(AlignState::nudgeTitle(60), QStringLiteral("+1 m"));
    EXPECT_EQ(AlignState::nudgeHelp(60), QStringLiteral("Move the clip 1 minute later in the activity"));
    EXPECT_EQ(AlignState::nudgeHelp(-60), QStringLiteral("Move the clip 1 minute earlier in the activity"));
    EXPECT_EQ(AlignState::nudgeTitle(-0.1), QStringLiteral("\u22120.1"));
    EXPECT_EQ(AlignState::nudgeHelp(-0.1), QStringLiteral("Move the clip 0.1 s earlier in the activity"));
    EXPECT_EQ(AlignState::nudgeTitle(10), QStringLiteral("+10"));
    EXPECT_EQ(AlignState::nudgeHelp(1), QStringLiteral("Move the clip 1.0 s later in the activity"));
    EXPECT_DOUBLE_EQ(AlignState::tenths(12.34 + 0.1), 12.4);
    EXPECT_DOUBLE_EQ(AlignState::tenths(0 - 0.1), -0.1);
}

TEST(AlignStateTest, AHandChangeIsManualAndReCentresTheSliderPast55Seconds) {
    AlignState state;
    state.method = Method::matched;
    state.margin = 0.3;
    state.note = QStringLiteral("note");
    state.set(55);
    EXPECT_EQ(state.method, Method::manual);
    EXPECT_FALSE(state.margin);
    EXPECT_FALSE(state.note);
    EXPECT_EQ(state.anchor, 0);
    state.set(56);
    EXPECT_EQ(state.anchor, 56);
}

TEST(AlignStateTest, ClockTextAndTheClockFixOffer) {
    AlignState state;
    state.clockOffset = 0;
    state.offset = 0.04;
    EXPECT_TRUE(state.clockText().isEmpty());
    state.offset = -0.05;
    EXPECT_EQ(state.clockText(), QStringLiteral("· \u22120.1 s from the camera's clock"));
    state.clockOffset = 100;

    state.offset = 160;
    EXPECT_FALSE(state.clockFixOffered());
    AlignState::Commit commit = state.commit(true);
    EXPECT_FALSE(commit.correctActivity);
    EXPECT_FALSE(commit.correctCamera);
    state.offset = 160.1;
    EXPECT_TRUE(state.clockFixOffered());
    commit = state.commit(true);
    EXPECT_TRUE(commit.correctActivity);
    EXPECT_FALSE(commit.correctCamera);
    EXPECT_TRUE(commit.alsoShift);
    commit = state.commit(false);
    EXPECT_TRUE(commit.correctCamera);
    EXPECT_FALSE(commit.alsoShift); // the camera fix moves them already
    EXPECT_FALSE(state.offersShiftOthers(false));
    state.fixClock = false;
    EXPECT_TRUE(state.offersShiftOthers(false));
    EXPECT_FALSE(state.commit(false).correctCamera);
}

TEST(AlignStateTest, ChoosingAnotherActivityForgetsTheLastOnesClock) {
    AlignState state;
    state.clockOffset = 700;
    state.margin = 0.2;
    state.kind = ActivityAligner::MatchKind::speed;
    state.signal = ActivityAligner::CameraSignal{};
    state.offset = 100;
    state.choose(UUID::random());
    EXPECT_FALSE(state.clockOffset);
    EXPECT_FALSE(state.margin);
    EXPECT_FALSE(state.kind);
    EXPECT_FALSE(state.signal);
    EXPECT_FALSE(state.clockFixOffered());
}

TEST(AlignStateTest, PlacementsAndTheirNotes) {
    AlignState state;
    state.offset = 30;
    state.working = true;
    state.placed(std::nullopt, true, true);
    EXPECT_FALSE(state.working);
    EXPECT_EQ(state.anchor, 30);
    EXPECT_EQ(state.method, Method::manual);
    EXPECT_TRUE(state.note->startsWith(QStringLiteral("The clip's time isn't inside this activity")));
    state.placed(std::nullopt, true, false);
    EXPECT_TRUE(state.note->startsWith(QStringLiteral("Couldn't find the clip by matching")));

    state.note.reset();
    state.placed(ActivityAlignment{120, Method::matched, 0.9, std::nullopt, 0.05}, true, false);
    EXPECT_EQ(state.offset, 120);
    EXPECT_EQ(state.anchor, 120);
    EXPECT_EQ(state.statusText(), QStringLiteral("Matched · could be elsewhere"));
    EXPECT_TRUE(state.current().needsCheck());
    EXPECT_TRUE(state.note->startsWith(QStringLiteral("No clear match")));
    // A clock placement carries no margin into the committed alignment.
    state.placed(ActivityAlignment{10, Method::gpsClock, std::nullopt, 10, 0.05}, false, true);
    EXPECT_FALSE(state.current().margin);
    EXPECT_EQ(state.statusText(), QStringLiteral("GPS clock"));
}

TEST(AlignStateTest, AFailedPlacementLeavesTheClockFixUnticked) {
    // Nothing matched, yet the clock from the last activity is far off: Return must not commit a fix.
    AlignState state;
    state.clockOffset = 200'000'000;
    state.placed(std::nullopt, true, true);
    ASSERT_TRUE(state.clockFixOffered());
    EXPECT_FALSE(state.fixClock);
    const AlignState::Commit failed = state.commit(false);
    EXPECT_FALSE(failed.correctCamera || failed.correctActivity);
    // A placement the data backed offers its fix ticked again.
    state.placed(ActivityAlignment{10, Method::gpsClock, std::nullopt, 100, std::nullopt}, false, true);
    EXPECT_TRUE(state.fixClock);
    EXPECT_TRUE(state.commit(true).correctActivity);
}

TEST(AlignStateTest, DragsOnTheOverviewAndTheDetail) {
    AlignState state;
    state.offset = 100;
    // 1000 s over 100 points: 10 s a point. A press on the span picks the clip up.
    state.dragOverview(12, 0, 100, 1000, 60);
    EXPECT_EQ(*state.dragStart, 100);
    state.dragOverview(12, 10, 100, 1000, 60);
    EXPECT_EQ(state.offset, 200);
    state.endDrag();
    // A press beside it centres the clip on the pressed point first.
    state.dragOverview(50, 0.04, 100, 1000, 60);
    EXPECT_EQ(state.offset, 470);
    state.endDrag();
    // On the detail chart a drag to the right moves the clip earlier, unrounded.
    state.offset = 10;
    state.dragDetail(3, 600, 60);
    EXPECT_DOUBLE_EQ(state.offset, 9.7);
}

} // namespace
} // namespace vexa::app
