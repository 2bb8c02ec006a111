// Activity files told of the clips lined up with them: each hears of its own
// changes only, and the sidebar's rows cost the rides nothing per row.
#include "ActivityTestMedia.h"
#include "app/Activity/ActivityRow.h"
#include "app/Core/AppModel.h"
#include "app/support/ModelSeed.h"

#include <QLabel>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vexa::app {
namespace {

using Method = ActivityAlignment::Method;

// A ride that counts what follows its link.
class WatchedRide : public RideItem {
  public:
    using RideItem::RideItem;
    // QObject::receivers is protected, which is why the count needs a subclass; it also takes the
    // signal in its SIGNAL() string form.
    int linkWatchers() const { return receivers(SIGNAL(linkChanged())); }
};

// Starts each test with two activities, A at index 0 and B at index 1, and three rides without a
// link.
struct ActivityClips : ::testing::Test {
    ActivityClips() {
        QList<ActivityItem*> items;
        for (const char* name : {"a.fit", "b.fit"})
            items << new ActivityItem(std::string("/data/") + name,
                                      vexa::app::test::testActivity(name, vexa::app::test::noon(), 600), 0,
                                      &model);
        vexa::app::test::ModelSeed::setActivities(model, items);
        for (int i = 0; i < 3; ++i)
            addRide();
    }
    WatchedRide* addRide() {
        auto* ride = new WatchedRide(vexa::app::test::cameraRide("GX" + std::to_string(rides().size()), 60,
                                                                 "X", vexa::app::test::noon()),
                                     &model);
        QList<RideItem*> list = model.rides();
        list << ride;
        // The seed takes the whole list, so the earlier rides are passed again with the new one; a
        // test can use this to have the rides listed afresh.
        vexa::app::test::ModelSeed::setRides(model, list);
        return ride;
    }
    std::vector<WatchedRide*> rides() const {
        std::vector<WatchedRide*> list;
        for (RideItem* ride : model.rides())
            list.push_back(static_cast<WatchedRide*>(ride));
        // The cast below holds only because every ride in this model is made by addRide. Rides
        // seeded in another way would break it.
        return list;
    }
    ActivityItem& activity(int index) const { return *model.activities()[index]; }
    void link(RideItem& ride, int index, double offset) {
        // Sets the link on the ride directly, without a model command, so a test sees just the
        // notifications that follow from the link itself.
        ride.apply(DataLink{activity(index).id(),
                            {offset, Method::manual, std::nullopt, std::nullopt, std::nullopt}},
                   activity(index).activity(), model.overlay().units);
    }
    AppModel model;
};

// The cases share one model and run in order, each starting from the links the one before left, so
// they cannot be reordered or run alone. The first ride goes to A, is moved within A, then goes to
// B and is unlinked.
TEST_F(ActivityClips, EachActivityHearsOfItsOwnClipsOnly) {
    struct Case {
        const char* what;
        std::function<void(ActivityClips&)> change;
        int toldA;
        int toldB;
    };
    const std::vector<Case> cases = {
        {"a ride listed without a link", [](ActivityClips& t) { t.addRide(); }, 0, 0},
        {"a ride linked to A", [](ActivityClips& t) { t.link(*t.rides()[0], 0, 10); }, 1, 0},
        {"the same link again", [](ActivityClips& t) { t.link(*t.rides()[0], 0, 10); }, 0, 0},
        {"its line-up moved", [](ActivityClips& t) { t.link(*t.rides()[0], 0, 20); }, 1, 0},
        {"a ride linked to B", [](ActivityClips& t) { t.link(*t.rides()[1], 1, 5); }, 0, 1},
        {"the rides listed again", [](ActivityClips& t) { t.addRide(); }, 0, 0},
        {"A's ride moved to B", [](ActivityClips& t) { t.link(*t.rides()[0], 1, 20); }, 1, 1},
        {"B's first ride unlinked",
         [](ActivityClips& t) { t.rides()[0]->apply(std::nullopt, nullptr, t.model.overlay().units); }, 0, 1},
        {"a linked ride removed",
         [](ActivityClips& t) {
             QList<RideItem*> list = t.model.rides();
             // Index 1 is the ride linked to B earlier, still linked here, so its removal must
             // reach B alone.
             list.removeAt(1);
             vexa::app::test::ModelSeed::setRides(t.model, list);
         },
         0, 1},
    };
    for (const Case& c : cases) {
        // New spies for each case, so the counts cover a single change.
        QSignalSpy toldA(&activity(0), &ActivityItem::clipsChanged);
        QSignalSpy toldB(&activity(1), &ActivityItem::clipsChanged);
        c.change(*this);
        EXPECT_EQ(toldA.count(), c.toldA) << c.what;
        EXPECT_EQ(toldB.count(), c.toldB) << c.what;
    }
}

TEST_F(ActivityClips, RowsFollowTheirClipsWithoutFollowingEachRide) {
    // The baseline is taken before any row exists; a row that connected to each ride would raise
    // it.
    const int watchersWithoutRows = rides().front()->linkWatchers();
    std::vector<std::unique_ptr<ActivityRow>> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(std::make_unique<ActivityRow>(model, activity(i % 2)));
    // Rides listed while the rows are alive are checked too, since a row could connect to them on
    // arrival.
    for (int listing = 0; listing < 3; ++listing)
        addRide();
    for (WatchedRide* ride : rides())
        EXPECT_EQ(ride->linkWatchers(), watchersWithoutRows);

    // Gathers the text of all labels at any depth, so the test does not depend on the row's
    // layout.
    const auto status = [](const ActivityRow& row) {
        QStringList texts;
        for (const QLabel* label : row.findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    EXPECT_TRUE(status(*rows[0]).contains(QStringLiteral("No clips in its time range")));
    // Ride 2 was there before the rows and ride 4 came after them; both must be counted.
    link(*rides()[2], 0, 30);
    link(*rides()[4], 0, 40);
    EXPECT_TRUE(status(*rows[0]).contains(QStringLiteral("Lined up with 2 clips")));
    EXPECT_TRUE(status(*rows[1]).contains(QStringLiteral("No clips in its time range")));
}

} // namespace
} // namespace vexa::app
