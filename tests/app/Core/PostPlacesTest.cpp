/*
 * Looks up a ride's start and end for one post, using a fake source whose answers depend on
 * latitude, and checks the places, time zone and message that follow. The tests go through one
 * helper that waits for the completion callback, so the post is read once the lookup is over. The
 * fake is shared with the model, which lets a test read or reset its question count and change the
 * zone it gives.
 */
#include "app/Core/PlaceLookup.h"
#include "app/support/PostProject.h"
#include "app/support/QtPrinting.h"

#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

// Names towns north of 40.03 N, knows only the zone south of 39 N and nothing
// between, counting every question.
class FakeLookup final : public PlaceLookup {
  public:
    std::optional<PlaceAnswer> answer(const RideFacts::Coordinate& position) const override {
        ++asked;
        // South of 39 there is a zone and a region but no city: an answer that gives the post no
        // place.
        if (position.lat < 39) return PlaceAnswer{.regionName = "United States", .timeZone = zone};
        if (position.lat < 40.03) return std::nullopt;
        return PlaceAnswer{.name = "Trailhead",
                           .city = position.lat < 40.06 ? "Boulder" : "Lyons",
                           .cityWithContext = "Boulder, CO",
                           .regionName = "United States",
                           .timeZone = zone};
    }
    // Mutable because answer() is const, and atomic because questions may come from another
    // thread.
    mutable std::atomic<int> asked = 0;
    std::optional<std::string> zone = "America/Denver";
};

struct PostPlaces : testing::Test {
    PostProject project;
    AppModel& model = project.model;
    std::shared_ptr<FakeLookup> lookup = std::make_shared<FakeLookup>();
    PublishPost post{"Ride", PublishPlatform::youtube, PublishPost::Source::timeline()};

    void SetUp() override {
        model.posts().setPlaceLookup(lookup);
        // A zone the fake never gives, so a zone that was replaced, cleared or left alone can be
        // told apart.
        post.timeZone = "Europe/Zurich";
        model.posts().setList({post});
    }
    void lookUp(RideFacts::Coordinate start, std::optional<RideFacts::Coordinate> end) {
        bool finished = false;
        model.posts().lookUpPlaces(post.id, start, end, [&] { finished = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    }
    const PublishPost& looked() const { return project.post(post.id); }
};

// Degrees of latitude to a kilometre, at 111.195 km to a degree.
constexpr double kmOfLatitude = 1 / 111.195;

TEST_F(PostPlaces, AnEndNearTheStartIsNotAskedFor) {
    // 1.5 km north is latitude 40.053. The end takes over the start's place without a second
    // question.
    lookUp({40.04, -105}, RideFacts::Coordinate{40.04 + 1.5 * kmOfLatitude, -105});
    EXPECT_EQ(lookup->asked, 1);
    ASSERT_TRUE(looked().startPlace);
    // The full name comes from the "CO" in the city with its context.
    EXPECT_EQ(looked().startPlace->region, "Colorado");
    EXPECT_EQ(looked().endPlace, looked().startPlace);
    EXPECT_EQ(looked().timeZone, "America/Denver");
    EXPECT_FALSE(model.toast());
}

TEST_F(PostPlaces, AFarEndIsAskedForAndFallsBackToTheStart) {
    // 5 km north is about latitude 40.085, past 40.06, where the fake answers Lyons.
    lookUp({40.04, -105}, RideFacts::Coordinate{40.04 + 5 * kmOfLatitude, -105});
    EXPECT_EQ(lookup->asked, 2);
    EXPECT_EQ(looked().endPlace->town, "Lyons");

    // 5 km south is about 39.995, between 39 and 40.03. In both cases the end is asked for and
    // then takes the start's place, without a message.
    for (const double endLat : {40.04 - 5 * kmOfLatitude, 38.5}) { // no answer; no town, only a zone
        lookup->asked = 0;
        lookUp({40.04, -105}, RideFacts::Coordinate{endLat, -105});
        EXPECT_EQ(lookup->asked, 2);
        EXPECT_EQ(looked().endPlace, looked().startPlace);
        EXPECT_FALSE(model.toast());
    }
}

TEST_F(PostPlaces, NoAnswerForTheStartChangesNothingAndSaysSo) {
    lookUp({40.0, -105}, std::nullopt);
    EXPECT_FALSE(looked().startPlace);
    EXPECT_EQ(looked().timeZone, "Europe/Zurich");
    EXPECT_EQ(model.toast(), QStringLiteral("No town near this ride's start"));
}

TEST_F(PostPlaces, NoTownNearTheStartSetsOnlyTheZoneAndSaysSo) {
    // The end lies where a town is known, but without a town at the start it is not asked for.
    lookUp({38.5, -109.9}, RideFacts::Coordinate{40.04, -105});
    EXPECT_EQ(lookup->asked, 1);
    EXPECT_FALSE(looked().startPlace);
    EXPECT_FALSE(looked().endPlace);
    EXPECT_EQ(looked().timeZone, "America/Denver");
    EXPECT_EQ(model.toast(), QStringLiteral("No town near this ride's start"));
}

TEST_F(PostPlaces, AnAnswerWithoutAZoneClearsThePostsZone) {
    lookup->zone.reset();
    lookUp({40.04, -105}, std::nullopt);
    EXPECT_TRUE(looked().startPlace);
    // An answer without a zone removes Europe/Zurich, while no answer at all leaves it.
    EXPECT_FALSE(looked().timeZone);
}

} // namespace
