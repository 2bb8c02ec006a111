/*
 * Checks how the stats of several time ranges add up to one set of ride facts, and the camera name
 * and coordinate helpers that go with them. Ranges go in through add() in riding order, since the
 * first GPS start and the last GPS end are kept.
 */
#include "Publish/RideFacts.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

RouteStats withGPS(double distance, double duration, double lat0, double lat1) {
    RouteStats stats;
    stats.hasGPS = true;
    stats.distance = distance;
    stats.movingTime = duration / 2;
    stats.duration = duration;
    stats.topSpeed = distance / 10;
    stats.elevationGain = 10;
    stats.elevationLoss = 4;
    stats.highestPoint = lat0 * 10;
    stats.start = GeoCoordinate{lat0, 7};
    stats.end = GeoCoordinate{lat1, 7};
    return stats;
}

TEST(RideFacts, AddsRangesAndKeepsFirstStartLastEnd) {
    RideFacts facts;
    RouteStats noGPS;
    noGPS.duration = 30;
    facts.add(noGPS);
    EXPECT_EQ(facts.rideTime, 30);
    EXPECT_FALSE(facts.distance);
    EXPECT_FALSE(facts.start);

    // The two ranges have top speeds of 100 and 50 and highest points of 460 and 450, and the
    // larger is kept. Distances and times are summed: 1500 over 50 + 25 = 75 of moving time gives
    // the average of 20.
    facts.add(withGPS(1000, 100, 46, 46.1));
    facts.add(withGPS(500, 50, 45, 45.5));
    EXPECT_EQ(facts.rideTime, 180);
    EXPECT_EQ(facts.distance, 1500);
    EXPECT_EQ(facts.movingTime, 75);
    EXPECT_EQ(facts.topSpeed, 100);
    EXPECT_EQ(facts.elevationGain, 20);
    EXPECT_EQ(facts.elevationLoss, 8);
    EXPECT_EQ(facts.highestPoint, 460);
    EXPECT_EQ(facts.start, (GeoCoordinate{46, 7}));
    EXPECT_EQ(facts.end, (GeoCoordinate{45.5, 7}));
    EXPECT_EQ(facts.averageSpeed(), 20);
}

TEST(RideFacts, AverageSpeedNeedsMovement) {
    RideFacts facts;
    // 30 / 1 could be worked out, yet so little movement gives no average.
    facts.distance = 30;
    facts.movingTime = 1;
    EXPECT_FALSE(facts.averageSpeed());
}

TEST(RideFacts, CameraNames) {
    EXPECT_EQ(RideFacts::cameraName("  hero9 Black\t"), "GoPro hero9 Black");
    EXPECT_EQ(RideFacts::cameraName("HERO12 Black"), "GoPro HERO12 Black");
    EXPECT_EQ(RideFacts::cameraName("Pixel 8"), "Pixel 8");
    EXPECT_EQ(RideFacts::cameraName("   "), std::nullopt);
    EXPECT_EQ(RideFacts::cameraName(std::nullopt), std::nullopt);
}

TEST(RideFacts, CoordinateJSONNeedsBothKeys) {
    EXPECT_EQ(RideFacts::readCoordinate(RideFacts::coordinateJSON({46.5, 7.25}), ""),
              (GeoCoordinate{46.5, 7.25}));
    EXPECT_EQ(RideFacts::readCoordinate(JSON::parse(R"({"lat":1,"lon":2,"x":3})"), ""),
              (GeoCoordinate{1, 2}));
    // A missing lon throws instead of reading as 0.
    EXPECT_THROW(RideFacts::readCoordinate(JSON::parse(R"({"lat":1})"), ""), JSONDecodeError);
}

} // namespace
} // namespace vexa
