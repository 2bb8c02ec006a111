#include "Telemetry/UnitSystem.h"

#include <nlohmann/json.hpp>
#include <string>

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
    return units == UnitSystem::imperial ? metresPerSecond * 2.236936 : metresPerSecond * 3.6;
}

double distance(UnitSystem units, double metres) {
    return units == UnitSystem::imperial ? metres / 1609.344 : metres / 1000;
}

double elevation(UnitSystem units, double metres) {
    return units == UnitSystem::imperial ? metres * 3.28084 : metres;
}

double temperature(UnitSystem units, double celsius) {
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

void to_json(nlohmann::json& json, UnitSystem units) {
    json = std::string(rawValue(units));
}

void from_json(const nlohmann::json& json, UnitSystem& units) {
    if (!json.is_string())
        throw nlohmann::json::type_error::create(302, "unit system is not a string", &json);
    auto parsed = unitSystem(json.get_ref<const std::string&>());
    if (!parsed)
        throw nlohmann::json::other_error::create(
            501, "unknown unit system \"" + json.get<std::string>() + "\"", &json);
    units = *parsed;
}

} // namespace vexa
