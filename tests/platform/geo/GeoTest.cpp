#include "platform/geo/Geo.h"

#include <gtest/gtest.h>

namespace vexa {

TEST(Geo, DistancesAndBearings) {
    EXPECT_EQ(geo::distance(45, 7, 45, 7), 0);
    EXPECT_EQ(geo::bearing(45, 7, 45, 7), 0);
    EXPECT_NEAR(geo::distance(0, 0, 0, 1), 111195.08, 0.01);
    EXPECT_DOUBLE_EQ(geo::bearing(0, 0, 0, 1), 90);
    EXPECT_DOUBLE_EQ(geo::bearing(0, 0, 1, 0), 0);
    EXPECT_DOUBLE_EQ(geo::bearing(1, 0, 0, 0), 180);
    EXPECT_DOUBLE_EQ(geo::bearing(0, 1, 0, 0), 270);
}

TEST(LocalProjection, KxShrinksWithLatitude) {
    const geo::LocalProjection p(60, 10);
    EXPECT_NEAR(p.kx, p.ky / 2, 1e-9);
    const auto [x, y] = p.xy(60.001, 10.002);
    EXPECT_NEAR(x, 111.195, 0.001);
    EXPECT_NEAR(y, 111.195, 0.001);
}

} // namespace vexa
