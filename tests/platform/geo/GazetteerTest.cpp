#include "platform/geo/Gazetteer.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa::geo {
namespace {

TEST(Gazetteer, TheNearestTownWithinReachNamesItsStateCountryAndZone) {
    const auto boulder = nearestTown(40.015, -105.27, 25'000);
    ASSERT_TRUE(boulder);
    EXPECT_EQ(boulder->name, "Boulder");
    EXPECT_EQ(boulder->state, "Colorado");
    EXPECT_EQ(boulder->countryCode, "US");
    EXPECT_EQ(boulder->timeZone, "America/Denver");
    EXPECT_LT(boulder->metres, 2'000);

    EXPECT_FALSE(nearestTown(0, -140, 25'000)); // the open Pacific
    EXPECT_FALSE(nearestTown(NAN, 8.5, 25'000));
    EXPECT_FALSE(nearestTown(91, 8.5, 25'000));
    EXPECT_FALSE(nearestTown(40.015, -105.27, -1));
}

} // namespace
} // namespace vexa::geo
