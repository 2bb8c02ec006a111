#pragma once

namespace vexa::geo {

// The Web-Mercator plane of map tiles: the whole world is `mapWorldSize` map
// points square, x east from longitude −180°, y south from latitude 85.05°.
inline constexpr double mapWorldSize = 268435456.0; // 2^28
inline constexpr double maxMercatorLatitude = 85.0511287798066;

struct MapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MapPoint&) const = default;
};

struct MapRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool operator==(const MapRect&) const = default;
};

// Latitudes beyond the projection's reach are held at its edge.
MapPoint mapPoint(double latitude, double longitude);
// Map points per metre on the ground at a latitude.
double mapPointsPerMetre(double latitude);

} // namespace vexa::geo
