/*
 * Checks that AppModel's lookups by id agree with its lists of rides, photos and activities after
 * each kind of change. The ids present before a change are noted first; afterwards the listed
 * items must be found and the ids that left must not. The changes build on each other in one
 * model, so their order matters.
 */
#include "CoreTestMedia.h"
#include "app/Core/AppModel.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// Each entry of the lists is found by its id, and no id of an entry gone is.
void expectFoundByID(const AppModel& model, const std::vector<UUID>& gone) {
    // Pointers are compared, so a lookup that returns an equal but outdated item fails.
    for (RideItem* ride : model.rides())
        EXPECT_EQ(model.item(ride->id()), ride);
    for (PhotoItem* photo : model.photos())
        EXPECT_EQ(model.photo(photo->id()), photo);
    for (ActivityItem* activity : model.activities())
        EXPECT_EQ(model.activity(activity->id()), activity);
    // The ids of all three kinds come in one list, so each is tried in every lookup; an id must
    // not turn up under another kind either.
    for (const UUID& id : gone) {
        EXPECT_FALSE(model.item(id));
        EXPECT_FALSE(model.photo(id));
        EXPECT_FALSE(model.activity(id));
    }
}

// The ids are copied out as values, so they can still be asked for once their items are gone.
std::vector<UUID> allIDs(const AppModel& model) {
    std::vector<UUID> ids;
    for (const RideItem* ride : model.rides())
        ids.push_back(ride->id());
    for (const PhotoItem* photo : model.photos())
        ids.push_back(photo->id());
    for (const ActivityItem* activity : model.activities())
        ids.push_back(activity->id());
    return ids;
}

} // namespace

// Imports, removals, an open and a new project each change the lists; every
// lookup by id follows them.
TEST(MediaLookup, LookupsByIDFollowEveryChangeOfTheLists) {
    vexa::test::TemporaryFolder folder;
    const vexa::app::test::ProjectMedia media(folder.path());
    AppModel model;
    ASSERT_TRUE(vexa::app::test::runToEnd(
        [&](AppModel::Done done) { model.importURLs(media.all(), false, std::move(done)); }));
    ASSERT_EQ(model.rides().size(), 2);
    ASSERT_EQ(model.photos().size(), 2);
    ASSERT_EQ(model.activities().size(), 1);
    expectFoundByID(model, {});

    // Taken before the removals, because the items can't be asked for their ids afterwards.
    const std::vector<UUID> removed = {model.rides().front()->id(), model.photos().front()->id(),
                                       model.activities().front()->id()};
    model.remove(model.rides().front());
    model.remove(model.photos().front());
    model.remove(model.activities().front());
    ASSERT_EQ(model.rides().size(), 1);
    expectFoundByID(model, removed);

    const std::vector<UUID> beforeOpen = allIDs(model);
    // The model opens its own document. The same media come back as new items with new ids, so
    // even the ids of items that seem unchanged must no longer be found.
    ASSERT_TRUE(vexa::app::test::openToEnd(model, model.makeDocument(false)));
    ASSERT_EQ(model.rides().size(), 1);
    ASSERT_EQ(model.photos().size(), 1);
    expectFoundByID(model, beforeOpen);

    const std::vector<UUID> beforeNew = allIDs(model);
    model.newProject();
    expectFoundByID(model, beforeNew);
}
