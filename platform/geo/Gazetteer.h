#pragma once

#include <optional>
#include <string>

namespace vexa::geo {

// A town of the offline gazetteer (Debian's geonames data: towns of some
// thousand people and more): its name, state or province, country and time
// zone, where known.
struct GazetteerTown {
    std::string name;
    std::string state;
    std::string country;
    std::string countryCode;
    std::string timeZone;
    double metres = 0; // from the position asked about
};

// The town nearest to a position, if one lies within `withinMetres`. Safe
// from any thread; the first call reads the towns' positions once.
std::optional<GazetteerTown> nearestTown(double lat, double lon, double withinMetres);

} // namespace vexa::geo
