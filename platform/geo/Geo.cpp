/*
 * Works out distances, bearings and a flat local projection from positions in degrees, on one
 * sphere.
 */
#include "platform/geo/Geo.h"

#include <cmath>

namespace vexa::geo {

double distance(double lat1, double lon1, double lat2, double lon2) {
    const double phi1 = radians(lat1), phi2 = radians(lat2);
    const double dphi = phi2 - phi1, dlambda = radians(lon2 - lon1);
    const double s1 = std::sin(dphi / 2), s2 = std::sin(dlambda / 2);
    const double a = s1 * s1 + std::cos(phi1) * std::cos(phi2) * s2 * s2;
    return std::atan2(std::sqrt(a), std::sqrt(1 - a)) * (2 * earthRadius);
}

double bearing(double lat1, double lon1, double lat2, double lon2) {
    const double phi1 = radians(lat1), phi2 = radians(lat2), dlambda = radians(lon2 - lon1);
    const double theta =
        std::atan2(std::sin(dlambda) * std::cos(phi2),
                   std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dlambda));
    // atan2 gives -180 to 180 degrees; adding 360 before the modulo turns -90 into 270 and leaves
    // 90 as 90.
    return std::fmod(theta * 180 / pi + 360, 360);
}

// At a reference latitude of 60 degrees kx is half of ky, as meridians draw together.
LocalProjection::LocalProjection(double lat0, double lon0)
    : lat0(lat0), lon0(lon0), kx(std::cos(radians(lat0)) * metresPerDegree), ky(metresPerDegree) {}

} // namespace vexa::geo
