/*
 * Merges the telemetry of a ride's chapters, maps the source to and from its stored text, and
 * converts GPS points and motion samples to and from JSON. Each toJSON and fromJSON pair must
 * agree on its field names.
 */
#include "Telemetry/Telemetry.h"

#include <array>
#include <limits>

namespace vexa {
namespace {

template <typename T> void appendAll(std::vector<T>& into, const std::vector<T>& from) {
    into.insert(into.end(), from.begin(), from.end());
}

template <typename T> void adoptIfAbsent(std::optional<T>& mine, const std::optional<T>& theirs) {
    if (!mine) mine = theirs;
}

// Indexed by the numeric value of Telemetry::Source, so the order must match the enum's
// declaration.
constexpr std::array<std::string_view, 4> sourceNames = {"none", "gopro", "gpx", "activity"};

} // namespace

void Telemetry::append(const Telemetry& other) {
    // Samples are joined as they come, neither sorted nor deduplicated, so chapters must be
    // appended in ride order to keep the lists in time order.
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
    // Unknown text gives nullopt, which callers can tell apart from a stored "none".
    return std::nullopt;
}

JSON GPSPoint::toJSON() const {
    JSON json = {{"time", time}, {"lat", lat}, {"lon", lon}, {"alt", alt}};
    if (speed) json["speed"] = *speed;
    if (fix) json["fix"] = *fix;
    if (dop) json["dop"] = *dop;
    return json;
}

GPSPoint GPSPoint::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    const auto fix = object.optional("fix", readInteger);
    // Checked before the cast to int below, which would otherwise change a large value silently.
    if (fix && (*fix < std::numeric_limits<int>::min() || *fix > std::numeric_limits<int>::max()))
        failDecoding(object.pathOf("fix"), "integer out of range");
    // The values follow the member order of GPSPoint. Swapping two doubles there would still
    // compile and mix up the fields.
    return {object.required("time", readNumber),  object.required("lat", readNumber),
            object.required("lon", readNumber),   object.required("alt", readNumber),
            object.optional("speed", readNumber), fix ? std::optional<int>(int(*fix)) : std::nullopt,
            object.optional("dop", readNumber)};
}

JSON MotionSample::toJSON() const {
    return {{"time", time}, {"x", x}, {"y", y}, {"z", z}};
}

MotionSample MotionSample::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("time", readNumber), object.required("x", readNumber),
            object.required("y", readNumber), object.required("z", readNumber)};
}

} // namespace vexa
