#include "platform/geo/WebMercator.h"

#include "platform/geo/Geo.h"

#include <algorithm>
#include <cmath>

namespace vexa::geo {

namespace {
// The equator's length on the WGS 84 ellipsoid, which the tile plane spans.
constexpr double equatorLength = 40075016.68557849;
} // namespace

MapPoint mapPoint(double latitude, double longitude) {
    const double lat = radians(std::clamp(latitude, -maxMercatorLatitude, maxMercatorLatitude));
    const double x = (longitude + 180) / 360 * mapWorldSize;
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / pi) / 2 * mapWorldSize;
    return {x, y};
}

double mapPointsPerMetre(double latitude) {
    const double lat = radians(std::clamp(latitude, -maxMercatorLatitude, maxMercatorLatitude));
    return mapWorldSize / (equatorLength * std::cos(lat));
}

} // namespace vexa::geo
