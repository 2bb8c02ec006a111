/*
 * Checks what happens to the links between rides and an activity when the units change, when the
 * rides are lined up again and when the activity is removed. Each test builds a LinkedProject, a
 * real model with imported media whose first ride is linked to the imported activity and whose
 * second names a different one. The first ride shows the effect of the operation, and the second
 * shows that it reaches no further. Importing, lining up and rebuilding lanes finish later than
 * the call that starts them, so the tests run them to the end before they read links or signal
 * counts.
 */
#include "CoreTestMedia.h"
#include "TaskDrain.h"
#include "app/Core/AppModel.h"
#include "support/Fixtures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

struct LinkedProject {
    // The order of the members matters: media is built from the folder's path, so the folder comes
    // first. Members are destroyed in reverse, so the model goes before the folder it imported
    // from.
    vexa::test::TemporaryFolder folder;
    ProjectMedia media{folder.path()};
    AppModel model;
    UUID otherActivity = UUID::random();

    // Ride 1 lined up by hand with the project's activity, ride 2 with an activity of another file.
    LinkedProject() {
        const QStringList files = media.firstRide + media.secondRide + QStringList{media.activity};
        // The import has to be complete before the activity and the rides are taken from the model
        // below. EXPECT is used because a constructor cannot contain googletest's ASSERT macros,
        // which return from the function.
        EXPECT_TRUE(runToEnd([&](AppModel::Done done) { model.importURLs(files, false, std::move(done)); }));
        ActivityItem* activity = model.activities().front();
        // The manual method marks this line-up as hand-made, so a test can tell it from one the
        // aligner has found.
        ActivityAlignment byHand;
        byHand.offset = 42.5;
        byHand.method = ActivityAlignment::Method::manual;
        model.rides()[0]->apply(DataLink{activity->id(), byHand}, activity->activity(),
                                model.overlay().units);
        // The second ride gets the same activity data under a different id, so the two rides
        // differ in the id of their link and not in what they show.
        model.rides()[1]->apply(DataLink{otherActivity, byHand}, activity->activity(), model.overlay().units);
    }
};

TEST(ActivityLinks, AChangeOfUnitsBuildsOnlyTheLinkedRidesAgain) {
    LinkedProject project;
    RideItem* linked = project.model.rides()[0];
    RideItem* unlinked = project.model.rides()[1];
    // Takes the link off the second ride. The tasks are then drained before the spies exist, so
    // lanes still being built for the import or for these links are not counted.
    unlinked->apply(std::nullopt, nullptr, project.model.overlay().units);
    vexa::app::test::drainTasks();
    QSignalSpy linkedRebuilt(linked, &RideItem::activityLanesChanged);
    QSignalSpy unlinkedRebuilt(unlinked, &RideItem::activityLanesChanged);
    OverlayConfig overlay = project.model.overlay();
    // A new scale changes the overlay but not the units, and must not rebuild any lanes; the count
    // of 0 below checks it.
    overlay.scale = 1.5;
    project.model.setOverlay(overlay);
    vexa::app::test::drainTasks();
    EXPECT_EQ(linkedRebuilt.count(), 0);
    // Flips whichever system is in use, so this is a real change whatever units the model started
    // with.
    overlay.units = overlay.units == UnitSystem::metric ? UnitSystem::imperial : UnitSystem::metric;
    project.model.setOverlay(overlay);
    vexa::app::test::drainTasks();
    EXPECT_EQ(linkedRebuilt.count(), 1);
    EXPECT_EQ(unlinkedRebuilt.count(), 0);
    EXPECT_TRUE(linked->link());
}

TEST(ActivityLinks, LiningUpAgainRedoesThisActivitysRidesAndLeavesOthers) {
    LinkedProject project;
    const UUID activity = project.model.activities().front()->id();
    // The line-up that follows the unlinking runs: the model is seen aligning.
    int linedUp = 0;
    // Counts the signals that arrive while alignment is under way; the one that reports 0 at the
    // end adds nothing. A total of 1 shows that a single line-up was announced.
    QObject::connect(&project.model, &AppModel::aligningChanged, &project.model,
                     [&] { linedUp += project.model.aligning() > 0; });
    ASSERT_TRUE(runToEnd([&](AppModel::Done done) { project.model.lineUpAgain(activity, std::move(done)); }));
    EXPECT_EQ(linedUp, 1);
    // The hand-made line-up is gone: found again by the aligner, or none.
    const auto& again = project.model.rides()[0]->link();
    EXPECT_TRUE(!again || again->alignment.method != ActivityAlignment::Method::manual);
    ASSERT_TRUE(project.model.rides()[1]->link());
    EXPECT_EQ(project.model.rides()[1]->link()->activityID, project.otherActivity);
    EXPECT_EQ(project.model.aligning(), 0);
}

} // namespace

TEST(ActivityLinks, RemovingAnActivityUnlinksOnlyItsRides) {
    LinkedProject project;
    AppModel& model = project.model;
    ActivityItem* activity = model.activities().front();
    // Gives the activity two more ties, the time adjustment and a clip of its ride, so the checks
    // below can show that the first is cleared and the clip stays.
    model.setAdjustTimeActivityID(activity->id());
    model.addToTimeline(*model.rides()[0], false);
    model.remove(activity);
    EXPECT_TRUE(model.activities().isEmpty());
    EXPECT_FALSE(model.rides()[0]->link());
    EXPECT_EQ(model.rides()[1]->link()->activityID, project.otherActivity);
    EXPECT_FALSE(model.adjustTimeActivityID());
    EXPECT_EQ(model.timeline().size(), 1u) << "clips of the ride stay";
    // The document made for saving has to agree with the model, or the removed activity would come
    // back as a link when the project is opened.
    EXPECT_FALSE(model.makeDocument(false).rides.front().activity);
    model.remove(activity); // gone already: nothing happens
    EXPECT_TRUE(model.activities().isEmpty());
}
