// A project's rides load together: the posts' views are told of their data
// once for the loads landing in one turn, not once per ride, and what each
// landing asks of the posts is worked out once for all that asked meanwhile.
#include "app/Core/PostsModel.h"
#include "app/Core/RideItem.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/PostProject.h"
#include "app/support/TaskDrain.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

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

namespace {

// Rides, a timeline of `perRide` clips of each in turn, and a YouTube post of the timeline.
struct LandingProject {
    PostProject project;
    QList<RideItem*> rides;
    PublishPost post{"Climbs", PublishPlatform::youtube, PublishPost::Source::timeline()};

    LandingProject(int count, int perRide) {
        for (int i = 0; i < count; ++i)
            rides << new RideItem(gpsRide("Ride " + std::to_string(i), 600, 10), &project.model);
        ModelSeed::setRides(project.model, rides);
        std::vector<TimelineClip> clips;
        for (int k = 0; k < perRide; ++k)
            for (RideItem* ride : rides) {
                TimelineClip clip;
                clip.id = UUID::random();
                clip.sourceID = ride->id();
                clip.start = 10.0 * k;
                clip.end = clip.start + 5;
                clips.push_back(clip);
            }
        ModelSeed::setTimeline(project.model, clips);
        project.model.posts().setPlaceLookup(nullptr);
        project.model.posts().setList({post});
    }
};

} // namespace

// The rides' data land one by one as a project opens, each asking for the
// post's facts again: the refresh under way ends, and one more follows it
// for all that asked meanwhile, rather than one refresh per landing.
TEST(RideLandings, FactRefreshesAskedForWhileOneRunsFollowItOnce) {
    LandingProject landing(4, 2);
    PostsModel& posts = landing.project.model.posts();
    auto sums = std::make_shared<std::atomic<int>>(0);
    posts.setRouteSum([sums](const std::vector<PostsModel::RideStretch>& stretches) {
        ++*sums;
        return PostsModel::sumRoute(stretches);
    });
    int settled = 0;
    QObject::connect(&posts, &PostsModel::settled, [&] { ++settled; });
    std::vector<int> ended;
    posts.refreshFacts(landing.post.id, [&] { ended.push_back(0); });
    for (int asked = 1; asked <= 5; ++asked)
        posts.refreshFacts(landing.post.id, [&, asked] { ended.push_back(asked); });
    EXPECT_FALSE(posts.isSettled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 6; }, 20000));
    drainTasks();
    EXPECT_EQ(sums->load(), 2);
    EXPECT_EQ(ended, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(settled, 1);
    EXPECT_TRUE(posts.isSettled());
    EXPECT_TRUE(posts.postFactsLoading().empty());
    EXPECT_TRUE(posts.postFacts().contains(landing.post.id));

    // Once it has ended, the next request is a refresh of its own.
    bool again = false;
    posts.refreshFacts(landing.post.id, [&] { again = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return again; }, 20000));
    drainTasks();
    EXPECT_EQ(sums->load(), 3);
}

// A timeline post's facts go stale with the data of every ride its clips
// show, counted by its ranges (a clip each, or a ride each) without a walk
// through the timeline at each refresh of its views.
TEST(RideLandings, ATimelinePostGoesStaleWithItsRidesByItsRanges) {
    LandingProject landing(3, 4);
    PostsModel& posts = landing.project.model.posts();
    PublishPost byRide = landing.post;
    byRide.scope = FactScope::ride;
    PublishPost byClip = landing.post;
    byClip.scope = FactScope::video;
    // As many ranges as the facts add up: 3 rides, or 12 clips.
    EXPECT_EQ(posts.factRanges(byRide).size(), 3u);
    EXPECT_EQ(posts.factRanges(byClip).size(), 12u);
    const uint64_t rideBefore = posts.sourceGeneration(byRide);
    const uint64_t clipBefore = posts.sourceGeneration(byClip);
    emit landing.rides[1]->rideChanged();
    EXPECT_EQ(posts.sourceGeneration(byRide), rideBefore + 1);
    EXPECT_EQ(posts.sourceGeneration(byClip), clipBefore + 4);

    // A ride the timeline no longer shows leaves the post's facts as they are.
    std::vector<TimelineClip> clips = landing.project.model.timeline();
    std::erase_if(clips, [&](const TimelineClip& clip) { return clip.sourceID == landing.rides[1]->id(); });
    ModelSeed::setTimeline(landing.project.model, clips);
    const uint64_t rideWithout = posts.sourceGeneration(byRide);
    const uint64_t clipWithout = posts.sourceGeneration(byClip);
    emit landing.rides[1]->rideChanged();
    EXPECT_EQ(posts.sourceGeneration(byClip), clipWithout);
    emit landing.rides[2]->rideChanged();
    EXPECT_EQ(posts.sourceGeneration(byRide), rideWithout + 1);
    EXPECT_EQ(posts.sourceGeneration(byClip), clipWithout + 4);

    // Nor does a ride gone from the project.
    ModelSeed::setRides(landing.project.model, {landing.rides[0], landing.rides[1]});
    EXPECT_EQ(posts.factRanges(byRide).size(), 1u);
    const uint64_t gone = posts.sourceGeneration(byRide);
    emit landing.rides[2]->rideChanged();
    EXPECT_EQ(posts.sourceGeneration(byRide), gone);
    QCoreApplication::processEvents();
}

// A post that goes while its facts are worked out, with another refresh asked
// for meanwhile: every request still ends, and the post is no longer loading.
TEST(RideLandings, APostGoneBeforeItsFollowUpEndsEveryRequest) {
    LandingProject landing(2, 2);
    PostsModel& posts = landing.project.model.posts();
    int ended = 0;
    posts.refreshFacts(landing.post.id, [&] { ++ended; });
    posts.refreshFacts(landing.post.id, [&] { ++ended; });
    posts.setList({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 2; }, 20000));
    drainTasks();
    EXPECT_TRUE(posts.postFactsLoading().empty());
    EXPECT_TRUE(posts.isSettled());
}
