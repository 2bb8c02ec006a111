#include "Engine/BikeFile.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace vexa {
namespace {

TEST(BikeFile, OnlyFiniteSaneBikesAreUsable) {
    EngineProfile good;
    good.name = "Good";
    good.idleRPM = 1500;
    good.maxRPM = 12000;
    EXPECT_TRUE(BikeFile::isUsable(good));
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::function<void(EngineProfile&)>> breaks = {
        [](EngineProfile& b) { b.cylinders = 0; },
        [](EngineProfile& b) { b.cylinders = -2; },
        [](EngineProfile& b) { b.idleRPM = b.maxRPM; },
        [&](EngineProfile& b) { b.maxRPM = inf; },
        [&](EngineProfile& b) { b.idleRPM = nan; },
        [](EngineProfile& b) { b.idleRPM = -5; },
        [](EngineProfile& b) { b.maxRPM = 100001; },
        [](EngineProfile& b) {
            b.gearing = EngineProfile::Gearing{{{13, 33}}, {26, 72}, {13, 45}, -2, {}};
        },
    };
    for (size_t i = 0; i < breaks.size(); ++i) {
        EngineProfile bike = good;
        breaks[i](bike);
        EXPECT_FALSE(BikeFile::isUsable(bike)) << i;
    }
    EngineProfile top = good;
    top.maxRPM = 100000;
    EXPECT_TRUE(BikeFile::isUsable(top));
}

TEST(BikeFile, DecodesOnlyUsableBikesWithinTheSizeLimit) {
    EngineProfile bike;
    bike.name = "Good";
    bike.idleRPM = 1500;
    bike.maxRPM = 12000;
    const std::string good = bike.toJSON().dump();
    EXPECT_EQ(BikeFile::decoded(good), bike);
    EXPECT_FALSE(BikeFile::decoded(good + std::string(BikeFile::maxBytes, ' ')));
    for (const char* key : {"idleRPM", "maxRPM"}) {
        JSON broken = bike.toJSON();
        broken[key] = 1e300;
        EXPECT_FALSE(BikeFile::decoded(broken.dump())) << key;
    }
    EXPECT_FALSE(BikeFile::decoded("[[[[[[[["));
    EXPECT_FALSE(BikeFile::decoded(""));
}

} // namespace
} // namespace vexa
