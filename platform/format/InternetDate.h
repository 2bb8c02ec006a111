#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::format {

using InstantSeconds = std::chrono::sys_time<std::chrono::duration<double>>;

// RFC 3339 internet date-time: "2024-05-01T10:20:30Z", with optional fractional
// seconds and a "Z" or "+hh:mm"/"-hh:mm" zone. Fields are range-checked
// (calendar days included); any other layout gives no value.
std::optional<InstantSeconds> parseInternetDate(std::string_view text);

// "2026-03-01T09:15:00Z": UTC, the fraction of the second dropped. Nothing for
// a non-finite instant or one outside the years 0 to 9999.
std::optional<std::string> formatInternetDate(InstantSeconds instant);

} // namespace vexa::format
