/*
 * Checks the description of an engine and its gearing: JSON in both directions, parsing of tooth
 * pairs and tire sizes, and the arithmetic from rpm to firing pulses and from road speed to rpm.
 * GearLine's JSON and unit conversions are tested along with it. Parsers answer with nothing for
 * text they can't use, fromJSON throws JSONDecodeError, and the arithmetic gives zero or an empty
 * list where it would otherwise divide by zero.
 */
#include "Engine/EngineProfile.h"

#include "Core/TextCap.h"
#include "Engine/GearLine.h"
#include "Lanes/RideExtras.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

// Tooth pairs are written driving gear first, so {13, 37} turns the engine 37/13 times for one
// turn of the driven side.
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
    // Missing gearing is left out of the object, not written as null.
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
    // A fraction must be refused, not cut to 2 cylinders.
    fractionalCylinders["cylinders"] = 2.5;
    auto badId = good;
    badId["id"] = "not-a-uuid";
    for (const auto& json : {withoutName, badCycle, fractionalCylinders, badId})
        EXPECT_THROW(EngineProfile::fromJSON(json, "bike"), JSONDecodeError) << json.dump();
}

// The bike editor takes a tire of at most longestTire characters: each is read
// back, one more is refused.
TEST(EngineProfile, ATireAsLongAsTheEditorTakesIsReadBack) {
    auto json = twinWithGearing().toJSON();
    // The accented letter takes two bytes in UTF-8, so the text has longestTire characters but one
    // byte more. It passes only if characters are counted.
    json["gearing"]["tireSize"] = std::string(longestTire - 1, 't') + "\u00e9";
    const EngineProfile kept = EngineProfile::fromJSON(json, "bike");
    ASSERT_TRUE(kept.gearing);
    EXPECT_EQ(kept.gearing->tireSize, json["gearing"]["tireSize"].get<std::string>());
    json["gearing"]["tireSize"] = std::string(longestTire + 1, 't');
    EXPECT_THROW(EngineProfile::fromJSON(json, "bike"), JSONDecodeError);
}

TEST(GearLine, OptionalFieldsAreLeftOutAndReadBack) {
    // One line carries both optional values and the next neither, so writing and leaving out are
    // both tried.
    const GearLine found{112.5, 3, false, 0.03, 0.21};
    const GearLine predicted{80, std::nullopt, true, std::nullopt, 0};
    EXPECT_EQ(GearLine::fromJSON(found.toJSON(), "line"), found);
    EXPECT_EQ(GearLine::fromJSON(predicted.toJSON(), "line"), predicted);
    EXPECT_FALSE(predicted.toJSON().contains("gear"));
    // 1 mph is 0.44704 m/s and 1 km/h is 1/3.6 m/s: 112.5 RPM per m/s is about 50.3 per mph.
    EXPECT_NEAR(found.rpmPerMph(), 50.292, 1e-9);
    EXPECT_NEAR(predicted.rpmPerKmh(), 22.2222222222, 1e-9);
    EXPECT_TRUE(RideExtras{}.isEmpty());
}

TEST(EngineProfile, ParsesToothPairs) {
    using Teeth = EngineProfile::Teeth;
    // Blanks, tabs, a plus sign, a slash and parts that aren't numbers are tolerated, as long as
    // exactly two positive numbers remain.
    for (const char* text : {"13:45", "13/45", " 13 :\t45 ", "+13:45", "13:45:", "13:x:45"})
        EXPECT_EQ(Teeth::parse(text), (Teeth{13, 45})) << text;
    for (const char* text : {"13:45:3", "13", "0:45", "13:-45", "", "13:\n45", "+-13:45"})
        EXPECT_FALSE(Teeth::parse(text)) << text;
    EXPECT_EQ((Teeth{13, 45}).description(), "13:45");
    EXPECT_DOUBLE_EQ((Teeth{13, 45}).ratio(), 45.0 / 13);
    // Zero driving teeth give ratio 0 in place of a division by zero.
    EXPECT_EQ((Teeth{0, 36}).ratio(), 0);
}

TEST(EngineProfile, ReadsTyreSizes) {
    using Gearing = EngineProfile::Gearing;
    // Two sidewalls of 140 * 0.80 mm plus 18 inches of rim, 224 + 457.2, make a diameter of 681.2
    // mm. Times pi that is 2.14005 m.
    EXPECT_NEAR(*Gearing::circumference("140/80-18"), 2.14005, 5e-6);
    EXPECT_NEAR(*Gearing::circumference("120/70 ZR17"), 1.88433, 5e-6);
    EXPECT_NEAR(*Gearing::circumference("140/80-18 66H"), 2.14005, 5e-6);
    for (const char* text : {"140/80", "0/80-18", "2.75-21", "", "./../.."})
        EXPECT_FALSE(Gearing::circumference(text)) << text;
}

TEST(EngineProfile, FiringFrequencyAndDescription) {
    auto single = EngineProfile::fourStrokeSingle();
    // 6000 rpm is 100 turns a second. A four-stroke cylinder fires every second turn, giving 50
    // Hz, and a second cylinder or a two-stroke cycle doubles it.
    EXPECT_EQ(single.pulseHz(6000), 50);
    EXPECT_EQ(single.rpm(50), 6000);
    EXPECT_EQ(EngineProfile::fourStrokeTwin().pulseHz(6000), 100);
    EXPECT_EQ(EngineProfile::twoStrokeSingle().pulseHz(6000), 100);
    EXPECT_EQ(EngineProfile::twoStrokeSingle().engineDescription(), "2-stroke single");
    EXPECT_EQ(EngineProfile::fourStrokeTwin().engineDescription(), "4-stroke twin");
    // The preset has the same id at each call, so a stored copy can be recognised.
    EXPECT_EQ(EngineProfile::fourStrokeSingle().id, single.id);
    single.cylinders = 0;
    // Zero cylinders count as one here, which keeps pulses per revolution above zero for the
    // conversion back to rpm. The description still shows the 0.
    EXPECT_EQ(single.pulsesPerRev(), 0.5);
    EXPECT_EQ(single.engineDescription(), "4-stroke 0-cylinder");
    single.cylinders = 6;
    EXPECT_EQ(single.engineDescription(), "4-stroke 6-cylinder");
}

TEST(EngineProfile, RPMPerRoadSpeed) {
    EngineProfile::Gearing gearing{{{13, 37}, {0, 36}}, {31, 68}, {15, 45}, 2.0, std::nullopt};
    const auto values = gearing.rpmPerMps();
    ASSERT_EQ(values.size(), 2u);
    // At 1 m/s a 2 m wheel turns 30 times a minute. Times 3 for 45/15, 68/31 and 37/13 that is
    // about 562 rpm.
    EXPECT_NEAR(values[0], 30 * 3.0 * (68.0 / 31) * (37.0 / 13), 1e-9);
    // The unusable pair keeps its place with a 0, so the positions of other gears don't shift.
    EXPECT_EQ(values[1], 0);
    gearing.tireCircumference = 0;
    EXPECT_TRUE(gearing.rpmPerMps().empty());
    EXPECT_TRUE(twinWithGearing().toJSON().at("gearing").contains("tireSize"));
}

} // namespace
} // namespace vexa
