#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa {

// Spaces and tabs trimmed from both ends.
std::string trimBlanks(std::string_view text);

// Splits at commas outside brackets; parts are trimmed, "..." parts dropped.
std::vector<std::string> splitTopLevel(std::string_view text);

// A stream's display name and `width` column names from the camera's title,
// such as "Accelerometer (up/down, right/left, forward/back) [m/s2]"; keys with
// well-known axes get default columns (axis order for inertial sensors).
std::pair<std::string, std::vector<std::string>> parseStreamName(std::string_view title, std::string_view key,
                                                                 size_t width,
                                                                 const std::optional<std::string>& axisOrder);

} // namespace vexa
