// The Edit inspector on a real model and a test-written ride: the Adjust tab's looks
// show the middle of the clip, and follow In and Out.
#include "app/Edit/EditorInspector.h"

#include "IndexedRide.h"
#include "TaskDrain.h"
#include "app/Core/AppModel.h"
#include "app/Core/RideItem.h"
#include "app/Inspect/AdjustPanel.h"
#include "app/support/ModelSeed.h"
#include "support/Fixtures.h"

#include <QTest>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

TEST(EditorInspectorTest, LookThumbnailsFollowInAndOut) {
    vexa::test::TemporaryFolder folder;
    AppModel model;
    auto ride =
        vexa::app::test::indexedRide(folder.path(), {1, 10}, 100); // 10 s, every frame its own picture
    auto* item = new RideItem(ride, &model);
    vexa::app::test::ModelSeed::setRides(model, {item});
    model.setEditorInspectorTab(EditorInspectorTab::adjust);
    item->setClip({0, 2});
    EditorInspector inspector(model, *item);
    inspector.resize(300, 700);
    inspector.show();
    auto* panel = qobject_cast<AdjustPanel*>(inspector.panel());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->thumbnails().isEmpty(); }, 10000));
    const QHash<QString, QImage> atOneSecond = panel->thumbnails();

    // Dragging Out moves the middle many times; the looks are made again once it rests.
    for (double out = 3; out <= 9; out += 1)
        item->setClipEnd(out);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->thumbnails() != atOneSecond; }, 10000));
    vexa::app::test::drainTasks();
    EXPECT_EQ(inspector.panel(), panel); // the panel stays, with its own view state
    const QHash<QString, QImage> atFourAndAHalf = panel->thumbnails();

    // Back to the first clip: the same pictures as at first.
    item->setClip({0, 2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->thumbnails() != atFourAndAHalf; }, 10000));
    vexa::app::test::drainTasks();
    EXPECT_EQ(panel->thumbnails(), atOneSecond);
}

} // namespace
} // namespace vexa::app
