#pragma once

#include "Core/Date.h"
#include "Core/JSONCoding.h"
#include "Telemetry/RouteStats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// What a post's video shows, in SI units (metres, seconds, metres per second,
// degrees Celsius); turned into the post's units only when written as text.
// Every fact may be absent.
struct RideFacts {
    using Coordinate = GeoCoordinate;

    std::optional<Date> date; // when the video begins on the clock
    std::optional<double> distance;
    std::optional<double> movingTime;
    std::optional<double> rideTime; // covered ranges, GPS or not
    std::optional<double> videoLength;
    std::optional<double> topSpeed;
    std::optional<double> elevationGain;
    std::optional<double> elevationLoss;
    std::optional<double> highestPoint;
    std::optional<double> maxLean; // degrees either side
    std::optional<double> peakG;
    std::optional<double> avgPower;
    std::optional<double> maxPower;
    std::optional<double> avgHeartRate;
    std::optional<double> maxHeartRate;
    std::optional<double> avgCadence;
    std::optional<double> temperature;
    std::optional<std::string> camera;
    std::optional<int64_t> clips;
    std::optional<std::string> music;
    std::optional<std::string> rideName;
    std::optional<std::string> project;
    std::optional<Coordinate> start; // first fix of the covered ranges
    std::optional<Coordinate> end;   // last fix

    // Folds one range's statistics in: a range without GPS adds only its time.
    void add(const RouteStats& stats);
    // Metres per second, when the moving time is over 1 s and the distance over 0.
    std::optional<double> averageSpeed() const;

    // The camera as texts name it: trimmed of spaces and tabs, and "GoPro "
    // before a model that begins with "HERO" in any letter case.
    static std::optional<std::string> cameraName(std::optional<std::string_view> model);

    // {"lat", "lon"}, both required on reading.
    static JSON coordinateJSON(const Coordinate& coordinate);
    static Coordinate readCoordinate(const JSON& value, const std::string& path);

    bool operator==(const RideFacts&) const = default;
};

} // namespace vexa
