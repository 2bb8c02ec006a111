/*
 * Gathers the facts of a ride from the statistics of its ranges and derives average speed and
 * camera name from raw values. Ranges have to be added in ride order, because the first known
 * start is kept while each later known end replaces the one before.
 */
#include "Publish/RideFacts.h"

#include "platform/format/UnicodeText.h"

#include <algorithm>
#include <limits>

namespace vexa {

void RideFacts::add(const RouteStats& stats) {
    // An absent total counts as 0 here, so a fact stays absent until some range supplies it.
    rideTime = rideTime.value_or(0) + stats.duration;
    if (!stats.hasGPS) return;
    distance = distance.value_or(0) + stats.distance;
    movingTime = movingTime.value_or(0) + stats.movingTime;
    if (stats.topSpeed) topSpeed = std::max(topSpeed.value_or(0), *stats.topSpeed);
    if (stats.elevationGain) elevationGain = elevationGain.value_or(0) + *stats.elevationGain;
    if (stats.elevationLoss) elevationLoss = elevationLoss.value_or(0) + *stats.elevationLoss;
    if (stats.highestPoint)
        highestPoint =
            std::max(highestPoint.value_or(-std::numeric_limits<double>::infinity()), *stats.highestPoint);
    if (!start) start = stats.start;
    if (stats.end) end = stats.end;
}

std::optional<double> RideFacts::averageSpeed() const {
    // The negated comparisons also refuse NaN, which a plain "<=" test would let through.
    if (!distance || !movingTime || !(*movingTime > 1) || !(*distance > 0)) return std::nullopt;
    return *distance / *movingTime;
}

std::optional<std::string> RideFacts::cameraName(std::optional<std::string_view> model) {
    if (!model) return std::nullopt;
    const std::string name(format::trimSpacesAndTabs(*model));
    if (name.empty()) return std::nullopt;
    // Only this copy is capitalised for the test, so "hero9" becomes "GoPro hero9".
    std::string prefix = name.substr(0, 4);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return prefix == "HERO" ? "GoPro " + name : name;
}

JSON RideFacts::coordinateJSON(const Coordinate& coordinate) {
    return JSON{{"lat", coordinate.lat}, {"lon", coordinate.lon}};
}

RideFacts::Coordinate RideFacts::readCoordinate(const JSON& value, const std::string& path) {
    const JSONObjectReader reader(value, path);
    return Coordinate{reader.required("lat", readNumber), reader.required("lon", readNumber)};
}

} // namespace vexa
