/*
 * Edits a timeline through AppModel and checks the clips, the selection and the messages that come
 * of it. A clip takes its range from its ride or photo when it is added; from then on it keeps its
 * own, tied to the source by id. So the tests set a range, add the source, then follow clip ids
 * through moves, copies and deletions while positions shift. The last tests cover the sidebar's
 * selection and what removing media leaves behind.
 */
#include "PaperRides.h"
#include "app/Core/AppModel.h"
#include "app/support/ModelSeed.h"
#include "app/support/QtPrinting.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa;
using namespace vexa::app;

using vexa::app::test::paperPhoto;
using vexa::app::test::paperRide;

namespace {

// The model is declared first because the items are built with its address, and members are
// initialised in the order they are declared.
struct TimelineFixture : testing::Test {
    AppModel model;
    RideItem* rideA = new RideItem(paperRide("A", 60), &model);
    RideItem* rideB = new RideItem(paperRide("B", 20), &model);
    PhotoItem* photo = new PhotoItem(paperPhoto("p.jpg"), &model);

    void SetUp() override {
        vexa::app::test::ModelSeed::setRides(model, {rideA, rideB});
        vexa::app::test::ModelSeed::setPhotos(model, {photo});
    }
    std::vector<UUID> ids() const {
        std::vector<UUID> result;
        for (const TimelineClip& clip : model.timeline())
            result.push_back(clip.id);
        return result;
    }
    // Ten clips of ride A, from 0 s to 9 s, in order.
    std::vector<UUID> tenClips() {
        for (int i = 0; i < 10; ++i) {
            rideA->setClip({static_cast<double>(i), static_cast<double>(i) + 1});
            model.addToTimeline(*rideA, false);
        }
        return ids();
    }
};

TEST_F(TimelineFixture, AddingSelectsTheClipAndNamesItsPlace) {
    rideA->setClip({2, 7});
    model.addToTimeline(*rideA, true);
    EXPECT_EQ(model.toast(), QStringLiteral("Added clip 1 · timeline 0:05"));
    const TimelineClip first = model.timeline()[0];
    EXPECT_EQ(first.sourceID, rideA->id());
    EXPECT_EQ(first.start, 2);
    EXPECT_EQ(first.end, 7);
    EXPECT_TRUE(first.slowZoom);
    EXPECT_FALSE(first.transition);
    EXPECT_EQ(model.selectedClipID(), first.id);

    photo->setDuration(3);
    photo->setSlowZoom(false);
    model.addToTimeline(*photo);
    model.setSelectedClipID(first.id);
    // With true the clip goes in right after the selected one: ride B lands between ride A's clip
    // and the photo.
    model.addToTimeline(*rideB, true);
    ASSERT_EQ(model.timeline().size(), 3u);
    EXPECT_EQ(model.timeline()[1].sourceID, rideB->id());
    EXPECT_EQ(model.timeline()[2].end, 3);
    EXPECT_FALSE(model.timeline()[2].slowZoom);
    // The time is the length of the whole timeline, 5 + 20 + 3 = 28 s, not where clip 2 ends, at
    // 0:25.
    EXPECT_EQ(model.toast(), QStringLiteral("Added clip 2 · timeline 0:28"));
    // A selection that names no clip gives no place to insert after, so the clip goes to the end.
    model.setSelectedClipID(UUID::random());
    model.addToTimeline(*rideB, true);
    EXPECT_EQ(model.timeline().back().sourceID, rideB->id());
}

TEST_F(TimelineFixture, MovingByOffsetsSwapsWithinTheList) {
    const std::vector<UUID> clips = tenClips();
    struct Case {
        size_t clip;
        int64_t by;
        std::optional<size_t> swappedWith;
    };
    // The target is held to the list's ends, and the two clips change places while those between
    // stay: clip 2 by -5 aims at -3, is held to 0 and swaps with clip 0. A clip already at that
    // end doesn't move. 4 plus the largest int64_t would overflow if simply added.
    const std::vector<Case> cases = {
        {9, 1, std::nullopt},
        {0, -1, std::nullopt},
        {2, -5, 0},
        {3, 1, 4},
        {4, std::numeric_limits<int64_t>::max(), 9},
        {5, std::numeric_limits<int64_t>::min(), 0},
    };
    for (const Case& c : cases) {
        vexa::app::test::ModelSeed::setTimeline(model, {});
        tenClips();
        const std::vector<UUID> before = ids();
        model.moveClip(before[c.clip], c.by);
        std::vector<UUID> expected = before;
        if (c.swappedWith) std::swap(expected[c.clip], expected[*c.swappedWith]);
        EXPECT_EQ(ids(), expected) << c.clip << " by " << c.by;
    }
}

TEST_F(TimelineFixture, MovingBeforeATargetOrToTheEnd) {
    rideA->setClip({0, 1});
    model.addToTimeline(*rideA, false);
    model.addToTimeline(*rideB, false);
    model.addToTimeline(*photo);
    const std::vector<UUID> clips = ids();
    // The optional picks the overload that takes a target's id and not an offset.
    model.moveClip(clips[2], std::optional<UUID>(clips[0]));
    EXPECT_EQ(ids(), (std::vector<UUID>{clips[2], clips[0], clips[1]}));
    // A target not in the timeline means the end, which restores the first order; a clip not in it
    // moves nothing.
    model.moveClip(clips[2], std::optional<UUID>(UUID::random()));
    EXPECT_EQ(ids(), clips);
    model.moveClip(UUID::random(), std::optional<UUID>());
    EXPECT_EQ(ids(), clips);
}

TEST_F(TimelineFixture, DuplicatingAndDeletingKeepTheSelectionSensible) {
    model.addToTimeline(*rideA, false);
    model.addToTimeline(*rideB, false);
    model.addToTimeline(*photo);
    std::vector<UUID> clips = ids();
    // The copy goes right after its original and becomes the selected clip.
    model.duplicateClip(clips[0]);
    ASSERT_EQ(model.timeline().size(), 4u);
    EXPECT_EQ(model.selectedClipID(), model.timeline()[1].id);
    EXPECT_EQ(model.timeline()[1].sourceID, rideA->id());
    model.deleteClip(model.timeline()[1].id);
    // Deleting another clip leaves the selection alone; deleting the selected one passes it to the
    // clip that takes its place, and deleting the only one left clears it.
    model.setSelectedClipID(clips[1]);
    model.deleteClip(clips[0]);
    EXPECT_EQ(model.selectedClipID(), clips[1]);
    model.deleteClip(clips[1]);
    EXPECT_EQ(model.selectedClipID(), clips[2]);
    model.deleteClip(clips[2]);
    EXPECT_FALSE(model.selectedClipID());
}

TEST_F(TimelineFixture, TransitionsAndUses) {
    rideA->setClip({1, 4});
    model.addToTimeline(*rideA, false);
    model.addToTimeline(*rideB, false);
    rideA->setClip({10, 12});
    model.addToTimeline(*rideA, false);
    const auto dissolve = ClipTransition::make(TransitionKind::dissolve, 0.5);
    model.setTransition(dissolve, 0);
    // Three clips have two joins, so of the transitions set on the first and last clip only one
    // counts. Indexes 3 and -1 name no clip and change nothing.
    model.setTransition(dissolve, 2);
    const auto before = model.timeline();
    model.setTransition(dissolve, 3);
    model.setTransition(dissolve, -1);
    EXPECT_EQ(model.timeline(), before);
    EXPECT_EQ(model.customTransitionCount(), 1);
    EXPECT_EQ(model.resolvedTransitions()[1], ClipTransition::cut);
    QSignalSpy changed(&model, &AppModel::timelineChanged);
    model.resetTransitions();
    EXPECT_EQ(changed.count(), 1) << "one command, one announcement";
    EXPECT_EQ(model.customTransitionCount(), 0);
    model.resetTransitions();
    EXPECT_EQ(changed.count(), 1) << "nothing changed";

    const auto uses = model.timelineUses(*rideA);
    ASSERT_EQ(uses.size(), 2u);
    // Numbers count from 1 over the whole timeline, so ride B's clip between them makes the second
    // use number 3.
    EXPECT_EQ(uses[0].number, 1);
    EXPECT_EQ(uses[1].number, 3);
    EXPECT_EQ(uses[1].range, (ClosedRange{10, 12}));
    model.showInTimeline(uses[1].id);
    EXPECT_EQ(model.mode(), WorkspaceMode::timeline);
    EXPECT_EQ(model.selectedClipID(), uses[1].id);
}

TEST_F(TimelineFixture, ClipsOfAGoneSourceKeepTheirLengthButMakeNoSegment) {
    rideA->setClip({0, 5});
    model.addToTimeline(*rideA, false);
    rideB->setClip({2, 4});
    model.addToTimeline(*rideB, false);
    photo->setDuration(3);
    model.addToTimeline(*photo);
    EXPECT_EQ(model.timelineDurations(), (std::vector<double>{5, 2, 3}));
    EXPECT_EQ(model.montageRecipe().clips.size(), 3u);
    // Ride B leaves the list but its clip stays, its 2 s coming from its own start and end. The
    // recipe skips it, so the photo is at index 1 there and still at 2 in the timeline.
    vexa::app::test::ModelSeed::setRides(model, {rideA});
    EXPECT_EQ(model.timelineDurations(), (std::vector<double>{5, 2, 3}));
    const auto clips = model.montageRecipe().clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_TRUE(clips[1].segment.photo());
    EXPECT_DOUBLE_EQ(clips[1].segment.duration(), 3);
    EXPECT_FALSE(model.sourceName(model.timeline()[1]));
    EXPECT_EQ(model.sourceName(model.timeline()[2]), QStringLiteral("p.jpg"));
}

TEST_F(TimelineFixture, SelectionOfTheSidebarList) {
    model.setListSelection(rideA->id());
    // Choosing a photo leaves the ride selected behind it, while choosing a ride clears the photo;
    // with both set, the list's selection is the photo.
    model.setListSelection(photo->id());
    EXPECT_EQ(model.listSelection(), photo->id());
    EXPECT_EQ(model.selectedRide(), rideA);
    model.setListSelection(rideA->id());
    EXPECT_FALSE(model.selectedPhotoID());
    const UUID stranger = UUID::random();
    // An id that belongs to no item is kept as the selected ride's, so selectedRide can be null
    // while selectedRideID is set.
    model.setListSelection(stranger);
    EXPECT_EQ(model.selectedRideID(), stranger);
    EXPECT_EQ(model.selectedRide(), nullptr);
    model.setListSelection(std::nullopt);
    EXPECT_FALSE(model.listSelection());
    EXPECT_EQ(model.item(std::nullopt), nullptr);

    model.setMode(WorkspaceMode::timeline);
    model.setAdjustScope(AdjustScope::all);
    model.editAdjustments(photo->id());
    EXPECT_EQ(model.selectedPhotoID(), photo->id());
    EXPECT_EQ(model.editorInspectorTab(), EditorInspectorTab::adjust);
    EXPECT_EQ(model.adjustScope(), AdjustScope::clip);
    EXPECT_EQ(model.mode(), WorkspaceMode::edit);
}

TEST_F(TimelineFixture, RemovingMediaTakesTheirClipsAndCompareSlots) {
    model.addToTimeline(*rideA, false);
    model.addToTimeline(*photo);
    model.addToTimeline(*rideB, false);
    model.setCompareAID(rideA->id());
    model.setCompareBID(rideB->id());
    model.setSelectedRideID(rideA->id());
    const UUID photoClip = model.timeline()[1].id;
    model.setSelectedClipID(photoClip);
    // The photo's clip was in the middle, so the selection passes to ride B's clip, which takes
    // its place.
    model.remove(photo);
    EXPECT_EQ(model.timeline().size(), 2u);
    EXPECT_EQ(model.selectedClipID(), model.timeline().back().id);
    // Removing the selected ride selects the one left, and empties only the compare slot that held
    // it.
    model.remove(rideA);
    EXPECT_EQ(model.rides().size(), 1);
    EXPECT_EQ(model.selectedRideID(), rideB->id());
    EXPECT_FALSE(model.compareAID());
    EXPECT_EQ(model.compareBID(), rideB->id());
    ASSERT_EQ(model.timeline().size(), 1u);
    EXPECT_EQ(model.timeline()[0].sourceID, rideB->id());
}

} // namespace
