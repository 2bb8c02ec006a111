// A project's rides load together: the posts' views are told of their data
// once for the loads landing in one turn, not once per ride.
#include "app/Core/PostsModel.h"
#include "app/Core/RideItem.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/PostProject.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

TEST(RideLandings, LoadsLandingInOneTurnAreAnnouncedOnce) {
    PostProject project;
    QList<RideItem*> rides;
    for (int i = 0; i < 20; ++i)
        rides << new RideItem(gpsRide("Ride " + std::to_string(i), 60, 10), &project.model);
    ModelSeed::setRides(project.model, rides);
    QSignalSpy announced(&project.model.posts(), &PostsModel::sourcesChanged);
    for (RideItem* ride : rides)
        emit ride->rideChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(announced.count(), 1);

    // A later turn's landing is announced in its own turn.
    emit rides[3]->rideChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(announced.count(), 2);
}
