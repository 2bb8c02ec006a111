/*
 * Converts SI values to the chosen display units and supplies the matching unit texts. Each
 * conversion has a text function that must branch the same way, or a number would be shown with
 * the wrong unit.
 */
#include "Telemetry/UnitSystem.h"

namespace vexa {

std::string_view rawValue(UnitSystem units) {
    return units == UnitSystem::imperial ? "imperial" : "metric";
}

std::optional<UnitSystem> unitSystem(std::string_view raw) {
    for (UnitSystem units : allUnitSystems)
        if (rawValue(units) == raw) return units;
    return std::nullopt;
}

double speed(UnitSystem units, double metresPerSecond) {
    // 10 m/s becomes about 22.37 or exactly 36.
    return units == UnitSystem::imperial ? metresPerSecond * 2.236936 : metresPerSecond * 3.6;
}

double distance(UnitSystem units, double metres) {
    return units == UnitSystem::imperial ? metres / 1609.344 : metres / 1000;
}

double elevation(UnitSystem units, double metres) {
    return units == UnitSystem::imperial ? metres * 3.28084 : metres;
}

double temperature(UnitSystem units, double celsius) {
    // Scaling comes before the offset: 20 becomes 36, then 68.
    return units == UnitSystem::imperial ? celsius * 9 / 5 + 32 : celsius;
}

std::string_view speedUnit(UnitSystem units) {
    return units == UnitSystem::imperial ? "MPH" : "KM/H";
}
std::string_view distanceUnit(UnitSystem units) {
    return units == UnitSystem::imperial ? "MI" : "KM";
}
std::string_view elevationUnit(UnitSystem units) {
    return units == UnitSystem::imperial ? "FT" : "M";
}
std::string_view temperatureUnit(UnitSystem units) {
    return units == UnitSystem::imperial ? "°F" : "°C";
}

} // namespace vexa
