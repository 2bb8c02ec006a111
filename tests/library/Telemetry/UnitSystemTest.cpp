/*
 * Checks the conversion of metric values into each system's display values, the unit labels, and
 * the raw text by which a system is stored and read back.
 */
#include "Telemetry/UnitSystem.h"

#include "Core/JSONCoding.h"

#include <gtest/gtest.h>

using namespace vexa;

TEST(UnitSystem, ConvertsWithoutRounding) {
    // Inputs are in metres per second, metres and degrees Celsius: 10 m/s is 10 × 3.6 = 36 km/h,
    // and 1609.344 m is one mile.
    EXPECT_DOUBLE_EQ(speed(UnitSystem::imperial, 10), 22.36936);
    EXPECT_DOUBLE_EQ(speed(UnitSystem::metric, 10), 36);
    EXPECT_DOUBLE_EQ(distance(UnitSystem::imperial, 1609.344), 1);
    EXPECT_DOUBLE_EQ(distance(UnitSystem::metric, 1500), 1.5);
    EXPECT_DOUBLE_EQ(elevation(UnitSystem::imperial, 100), 328.084);
    EXPECT_DOUBLE_EQ(elevation(UnitSystem::metric, 123.4), 123.4);
    // 20 × 9 / 5 + 32 = 68.
    EXPECT_DOUBLE_EQ(temperature(UnitSystem::imperial, 20), 68);
    EXPECT_DOUBLE_EQ(temperature(UnitSystem::imperial, 37), 98.6);
    EXPECT_DOUBLE_EQ(temperature(UnitSystem::metric, -4.5), -4.5);
}

TEST(UnitSystem, UnitTextsAndRawValues) {
    EXPECT_EQ(allUnitSystems.front(), UnitSystem::imperial);
    EXPECT_EQ(speedUnit(UnitSystem::imperial), "MPH");
    EXPECT_EQ(speedUnit(UnitSystem::metric), "KM/H");
    EXPECT_EQ(distanceUnit(UnitSystem::imperial), "MI");
    EXPECT_EQ(distanceUnit(UnitSystem::metric), "KM");
    EXPECT_EQ(elevationUnit(UnitSystem::imperial), "FT");
    EXPECT_EQ(elevationUnit(UnitSystem::metric), "M");
    EXPECT_EQ(temperatureUnit(UnitSystem::imperial), "°F");
    EXPECT_EQ(temperatureUnit(UnitSystem::metric), "°C");
    // Each system must be found again from its own raw text, which is what lets a saved value be
    // read back.
    for (UnitSystem units : allUnitSystems)
        EXPECT_EQ(unitSystem(rawValue(units)), units);
    EXPECT_EQ(unitSystem("Metric"), std::nullopt);
}

TEST(UnitSystem, JsonIsTheRawTextAndUnknownTextFails) {
    EXPECT_EQ(JSON(rawValue(UnitSystem::metric)), "metric");
    EXPECT_EQ(readEnum(JSON("imperial"), "units", unitSystem), UnitSystem::imperial);
    // Unknown text and a value of the wrong type both end in the same error type, so a caller has
    // one to catch.
    EXPECT_THROW(readEnum(JSON("nautical"), "units", unitSystem), JSONDecodeError);
    EXPECT_THROW(readEnum(JSON(3), "units", unitSystem), JSONDecodeError);
}
