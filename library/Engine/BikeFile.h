#pragma once

#include "Engine/EngineProfile.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace vexa::BikeFile {

// The highest engine speed a bike, a range field or a pin may name.
inline constexpr double maxRPM = 100000;
// Bike files are small; anything larger is not one.
inline constexpr size_t maxBytes = 1024 * 1024;

// Whether an RPM typed or read from a file may be used: finite, above 0 and
// at most maxRPM.
bool isUsableRPM(double rpm);

// Whether a bike may be handed to a reading: one to sixteen cylinders, idle
// below the maximum, both usable RPMs, and a gearing (when it has one) of
// positive teeth and a finite, positive tyre circumference.
bool isUsable(const EngineProfile& bike);

// One usable bike as JSON in at most maxBytes; nothing for anything else.
std::optional<EngineProfile> decoded(std::string_view bytes);

} // namespace vexa::BikeFile
