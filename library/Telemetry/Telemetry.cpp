#include "Telemetry/Telemetry.h"

#include <array>
#include <nlohmann/json.hpp>

namespace vexa {
namespace {

template <typename T> void appendAll(std::vector<T>& into, const std::vector<T>& from) {
    into.insert(into.end(), from.begin(), from.end());
}

template <typename T> void adoptIfAbsent(std::optional<T>& mine, const std::optional<T>& theirs) {
    if (!mine) mine = theirs;
}

constexpr std::array<std::string_view, 4> sourceNames = {"none", "gopro", "gpx", "activity"};

} // namespace

void Telemetry::append(const Telemetry& other) {
    appendAll(gps, other.gps);
    appendAll(accel, other.accel);
    appendAll(gyro, other.gyro);
    adoptIfAbsent(utcAtZero, other.utcAtZero);
    adoptIfAbsent(deviceName, other.deviceName);
    adoptIfAbsent(accelAxisOrder, other.accelAxisOrder);
    if (source == Source::none) source = other.source;
}

std::string_view rawValue(Telemetry::Source source) {
    return sourceNames[static_cast<size_t>(source)];
}

std::optional<Telemetry::Source> telemetrySource(std::string_view raw) {
    for (size_t i = 0; i < sourceNames.size(); ++i)
        if (sourceNames[i] == raw) return static_cast<Telemetry::Source>(i);
    return std::nullopt;
}

void to_json(nlohmann::json& json, const GPSPoint& point) {
    json = {{"time", point.time}, {"lat", point.lat}, {"lon", point.lon}, {"alt", point.alt}};
    if (point.speed) json["speed"] = *point.speed;
    if (point.fix) json["fix"] = *point.fix;
    if (point.dop) json["dop"] = *point.dop;
}

namespace {
double number(const nlohmann::json& json, const char* key) {
    const auto& value = json.at(key);
    if (!value.is_number())
        throw nlohmann::json::type_error::create(302, std::string(key) + " is not a number", &json);
    return value.get<double>();
}
template <typename T> std::optional<T> optionalNumber(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_number())
        throw nlohmann::json::type_error::create(302, std::string(key) + " is not a number", &json);
    return it->get<T>();
}
} // namespace

void from_json(const nlohmann::json& json, GPSPoint& point) {
    point = GPSPoint{number(json, "time"),
                     number(json, "lat"),
                     number(json, "lon"),
                     number(json, "alt"),
                     optionalNumber<double>(json, "speed"),
                     optionalNumber<int>(json, "fix"),
                     optionalNumber<double>(json, "dop")};
}

void to_json(nlohmann::json& json, const MotionSample& sample) {
    json = {{"time", sample.time}, {"x", sample.x}, {"y", sample.y}, {"z", sample.z}};
}

void from_json(const nlohmann::json& json, MotionSample& sample) {
    sample = MotionSample{number(json, "time"), number(json, "x"), number(json, "y"), number(json, "z")};
}

} // namespace vexa
