#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vexa {

// Display units. Values are held in SI everywhere and converted only for
// display, without rounding; unit texts are upper case.
enum class UnitSystem { imperial, metric };

inline constexpr std::array<UnitSystem, 2> allUnitSystems = {UnitSystem::imperial, UnitSystem::metric};

// The raw value is the stored form.
std::string_view rawValue(UnitSystem units);
std::optional<UnitSystem> unitSystem(std::string_view raw);

double speed(UnitSystem units, double metresPerSecond);
double distance(UnitSystem units, double metres);
double elevation(UnitSystem units, double metres);
double temperature(UnitSystem units, double celsius);

std::string_view speedUnit(UnitSystem units);
std::string_view distanceUnit(UnitSystem units);
std::string_view elevationUnit(UnitSystem units);
std::string_view temperatureUnit(UnitSystem units);

} // namespace vexa
