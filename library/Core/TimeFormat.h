#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::TimeFormat {

// Clock text of a duration: "m:ss" under an hour, "h:mm:ss" from one hour,
// optionally ".t". Tenths are truncated, never rounded up, so a clock never
// shows a second that has not been reached. Negative and NaN count as 0.
std::string clock(double seconds, bool tenths);

// Reads "s", "m:s" or "h:m:s" (empty pieces between colons are skipped, no range
// checks) into seconds; absent for anything else.
std::optional<double> parse(std::string_view text);

} // namespace vexa::TimeFormat
