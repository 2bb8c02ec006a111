#pragma once

#include "Core/Date.h"
#include "Core/JSONCoding.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// One GPS fix; times are seconds on the ride timeline, quantities in SI.
struct GPSPoint {
    double time = 0;
    double lat = 0;
    double lon = 0;
    double alt = 0;
    std::optional<double> speed;
    std::optional<int> fix;
    std::optional<double> dop;

    // Stored as {"time", "lat", "lon", "alt", "speed"?, "fix"?, "dop"?}.
    JSON toJSON() const;
    static GPSPoint fromJSON(const JSON& value, const std::string& path);

    bool operator==(const GPSPoint&) const = default;
};

// One three-axis inertial sample after the camera's scale factors.
struct MotionSample {
    double time = 0;
    double x = 0;
    double y = 0;
    double z = 0;

    // Stored as {"time", "x", "y", "z"}.
    JSON toJSON() const;
    static MotionSample fromJSON(const JSON& value, const std::string& path);

    bool operator==(const MotionSample&) const = default;
};

// A ride's camera telemetry on the ride timeline.
struct Telemetry {
    enum class Source { none, gopro, gpx, activity };

    std::vector<GPSPoint> gps;
    std::vector<MotionSample> accel;
    std::vector<MotionSample> gyro;
    std::optional<Date> utcAtZero;
    std::optional<std::string> deviceName;
    std::optional<std::string> accelAxisOrder;
    Source source = Source::none;

    bool hasGPS() const { return !gps.empty(); }

    // Merges a later chapter's telemetry, whose times are already on the ride
    // timeline. The first source of a clock, name or axis order wins.
    void append(const Telemetry& other);

    bool operator==(const Telemetry&) const = default;
};

std::string_view rawValue(Telemetry::Source source);
std::optional<Telemetry::Source> telemetrySource(std::string_view raw);

} // namespace vexa
