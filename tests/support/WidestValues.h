#pragma once

#include "Engine/EngineProfile.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace vexa::test {

// The widest values JSON writes, for files made as large as their fields and
// lists allow: an integer of 20 characters, a number of 24, and a text of
// control characters, six bytes each ("\u0001").
inline constexpr int64_t widestInteger = std::numeric_limits<int64_t>::min();
inline constexpr double widestNumber = -std::numeric_limits<double>::min();
std::string widestText(std::size_t characters);

// A bike of the most gears, every field at its widest: each text as long as
// its field takes.
EngineProfile widestBike();

} // namespace vexa::test
