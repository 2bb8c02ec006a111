#pragma once

#include "platform/media/MediaTime.h"

#include <optional>
#include <string>
#include <string_view>

namespace vexa::TimeFormat {

// Clock text of a duration: "m:ss" under an hour, "h:mm:ss" from one hour,
// optionally ".t". Tenths are truncated, never rounded up, so a clock never
// shows a second that has not been reached. Negative and NaN count as 0.
std::string clock(double seconds, bool tenths);

// The time of the first frame at or after `seconds` of a movie sampled every
// `frame`: where the movie first shows what starts then. It is as exact as a
// double holds it, so a clock cuts it to the second or tenth that frame is
// in; a time a hair off a frame counts as on it. A frame that is not above 0
// leaves the time as it is.
double frameFrom(double seconds, media::MediaTime frame);

// Reads "s", "m:s" or "h:m:s" (empty pieces between colons are skipped, no range
// checks) into seconds; absent for anything else.
std::optional<double> parse(std::string_view text);

} // namespace vexa::TimeFormat
