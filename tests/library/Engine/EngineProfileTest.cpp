#include "Engine/EngineProfile.h"

#include "Engine/GearLine.h"
#include "Lanes/RideExtras.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

EngineProfile twinWithGearing() {
    EngineProfile::Gearing gearing{{{13, 37}, {17, 32}}, {31, 68}, {15, 45}, 1.94, "140/80-18"};
    return EngineProfile{UUID::random(), "Trail twin", EngineProfile::Cycle::fourStroke, 2, 1200,
                         11000,          gearing};
}

TEST(EngineProfile, RoundTripsThroughJSONWithAndWithoutGearing) {
    auto profile = twinWithGearing();
    EXPECT_EQ(EngineProfile::fromJSON(profile.toJSON(), "bike"), profile);
    profile.gearing.reset();
    const auto json = profile.toJSON();
    EXPECT_FALSE(json.contains("gearing"));
    EXPECT_EQ(json.at("cycle"), "fourStroke");
    EXPECT_EQ(EngineProfile::fromJSON(json, "bike"), profile);
}

TEST(EngineProfile, RefusesMissingKeysUnknownCycleAndWrongTypes) {
    const auto good = twinWithGearing().toJSON();
    auto withoutName = good;
    withoutName.erase("name");
    auto badCycle = good;
    badCycle["cycle"] = "threeStroke";
    auto fractionalCylinders = good;
    fractionalCylinders["cylinders"] = 2.5;
    auto badId = good;
    badId["id"] = "not-a-uuid";
    for (const auto& json : {withoutName, badCycle, fractionalCylinders, badId})
        EXPECT_THROW(EngineProfile::fromJSON(json, "bike"), JSONDecodeError) << json.dump();
}

TEST(GearLine, OptionalFieldsAreLeftOutAndReadBack) {
    const GearLine found{112.5, 3, false, 0.03, 0.21};
    const GearLine predicted{80, std::nullopt, true, std::nullopt, 0};
    EXPECT_EQ(GearLine::fromJSON(found.toJSON(), "line"), found);
    EXPECT_EQ(GearLine::fromJSON(predicted.toJSON(), "line"), predicted);
    EXPECT_FALSE(predicted.toJSON().contains("gear"));
    EXPECT_TRUE(RideExtras{}.isEmpty());
}

} // namespace
} // namespace vexa
