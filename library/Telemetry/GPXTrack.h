#pragma once

#include "Telemetry/Telemetry.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vexa {

// One timed track point of an external GPS log.
struct GPXPoint {
    Date date;
    double lat = 0;
    double lon = 0;
    double ele = 0; // 0 when the point has no readable elevation
    std::optional<double> speed;

    bool operator==(const GPXPoint&) const = default;
};

// An external GPX track recorded alongside a ride, placed on the ride timeline
// in place of the camera's own GPS. Only timed track points count.
namespace GPX {

// Points sorted by date (stable). Malformed XML throws VexaError::invalidFile
// with "GPX parse error: …"; a file that cannot be read throws
// std::runtime_error naming it.
std::vector<GPXPoint> parseFile(const std::filesystem::path& file);
std::vector<GPXPoint> parse(std::string_view data);

// Places sorted points on the ride timeline: ride time = offset + (date −
// zeroDate). With autoTimezoneFix, a track that does not meet the video
// [0, duration] at `offset` is shifted by the whole number of half hours
// (up to ±14 h) that covers most of it, since camera clocks are often set to
// another zone.
Telemetry telemetry(const std::vector<GPXPoint>& points, Date zeroDate, double duration, double offset,
                    bool autoTimezoneFix);

} // namespace GPX

} // namespace vexa
