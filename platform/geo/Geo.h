#pragma once

#include <utility>

// Spherical-earth helpers. Every distance between GPS positions in the system
// uses this one radius so that distances agree.
namespace vexa::geo {

inline constexpr double earthRadius = 6371008.8;
inline constexpr double pi = 3.14159265358979323846;
inline constexpr double metresPerDegree = earthRadius * pi / 180;

inline constexpr double radians(double degrees) {
    return degrees * pi / 180;
}

// Great-circle (haversine) distance in metres.
double distance(double lat1, double lon1, double lat2, double lon2);
// Initial bearing from point 1 to point 2, degrees clockwise from north in [0, 360).
double bearing(double lat1, double lon1, double lat2, double lon2);

// Equirectangular projection to metres east and north of a reference point.
struct LocalProjection {
    double lat0 = 0;
    double lon0 = 0;
    double kx = 0;
    double ky = 0;

    LocalProjection(double lat0, double lon0);

    std::pair<double, double> xy(double lat, double lon) const {
        return {(lon - lon0) * kx, (lat - lat0) * ky};
    }

    bool operator==(const LocalProjection&) const = default;
};

} // namespace vexa::geo
