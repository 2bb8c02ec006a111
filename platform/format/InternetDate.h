#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace vexa::format {

using InstantSeconds = std::chrono::sys_time<std::chrono::duration<double>>;

// RFC 3339 internet date-time: "2024-05-01T10:20:30Z", with optional fractional
// seconds and a "Z" or "+hh:mm"/"-hh:mm" zone. Fields are range-checked
// (calendar days included); any other layout gives no value.
std::optional<InstantSeconds> parseInternetDate(std::string_view text);

} // namespace vexa::format
