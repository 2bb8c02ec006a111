#pragma once

#include "platform/geo/PlaceData.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vexa::geo {

// A town of the gazetteer: its name, first-level region and country, and how
// far it lies from the position asked about.
struct GazetteerTown {
    std::string name;
    std::string region;
    std::string countryCode;
    double metres = 0;

    bool operator==(const GazetteerTown&) const = default;
};

// What the gazetteer says of a position: the time zone there (a nautical
// Etc/GMT zone at sea), the country the zone lies in, and the town whose
// reach covers the position, when one does.
struct GazetteerAnswer {
    std::string timeZone;
    std::string countryCode;
    std::optional<GazetteerTown> town;

    bool operator==(const GazetteerAnswer&) const = default;
};

// A town reaches a few kilometres as a village, tens as a town; the seat of a
// country, region or county reaches at least 20 km, so a lone county town
// still names the hills around it.
double townReachMetres(std::uint32_t population, bool seat);

// GeoNames' places of 500 people and more with tz-lookup's time-zone map.
// Asking is safe from any thread and takes some microseconds.
class Gazetteer {
  public:
    Gazetteer(PlaceData places, ZoneMapData zones);

    // None outside the globe. The town is the nearest whose built-up core
    // holds the position, else the nearest whose reach covers it (a bigger
    // one not much farther taken over a village), among the towns of the
    // position's country where the zone tells it.
    std::optional<GazetteerAnswer> answer(double lat, double lon) const;

    const PlaceData& places() const { return places_; }

  private:
    PlaceData places_;
    ZoneMapData zones_;
    std::vector<std::uint32_t> cellStart_; // places_ sorted by one-degree cell
    std::vector<float> reach_;             // each place's reach in metres
};

// The built files (the build tree's, or the installed ones beside the
// program), read once; throws PlaceDataError naming what is missing or damaged.
const Gazetteer& builtGazetteer();
// The time-zone map alone: some 80 KB, read once; throws PlaceDataError.
const ZoneMapData& builtZoneMap();
// A zone as this system's ICU knows it: the zone itself, or for a zone newer
// than the system's time-zone data the older zone that keeps its clock; none
// when neither is known.
std::optional<std::string> systemZone(const std::string& zone);
// The zone at a position from the built map, as the system knows it; none
// where it can't tell.
std::optional<std::string> timeZoneAt(double lat, double lon);

} // namespace vexa::geo
