#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::geo {

// The gazetteer's two files, made at build time from GeoNames' places of 500
// people and more and from the time-zone borders of tz-lookup
// (tools/place_data). Both are little-endian; every count is checked against
// the bytes that follow it before anything is kept.

// A place: its position, people, name (a span of `PlaceData::names`), country
// (an index of `countries`) and first-level region (an index of `regions`, or
// `noRegion`).
struct Place {
    static constexpr std::uint16_t noRegion = 0xFFFF;
    float lat = 0;
    float lon = 0;
    std::uint32_t population = 0;
    std::uint32_t nameOffset = 0;
    std::uint8_t nameLength = 0;
    std::uint8_t country = 0;
    std::uint16_t region = noRegion;
    bool seat = false; // the seat of a country, region or county

    bool operator==(const Place&) const = default;
};

// The one-degree cell of the globe a position lies in, row by row from the
// south pole; the converter writes places in this order, so reading them
// needs no sorting.
inline constexpr int placeCellRows = 180;
inline constexpr int placeCellColumns = 360;
inline std::uint32_t placeCell(double lat, double lon) {
    const int row = std::clamp(static_cast<int>(std::floor(lat + 90)), 0, placeCellRows - 1);
    const int column = std::clamp(static_cast<int>(std::floor(lon + 180)), 0, placeCellColumns - 1);
    return static_cast<std::uint32_t>(row * placeCellColumns + column);
}

struct PlaceData {
    std::vector<std::string> countries; // ISO 3166 codes
    std::vector<std::string> regions;   // first-level region names
    std::string names;
    std::vector<Place> places;

    std::string_view name(const Place& place) const {
        return std::string_view(names).substr(place.nameOffset, place.nameLength);
    }
    bool operator==(const PlaceData&) const = default;
};

// A time zone of the map and the countries whose places lie in it, most
// places first (none at sea).
struct MapZone {
    std::string name;
    std::vector<std::string> countries;

    bool operator==(const MapZone&) const = default;
};

// The time-zone map: tz-lookup's packed quadtree over 48 by 24 cells of the
// globe, whose leaves are indices of `zones`.
struct ZoneMapData {
    std::vector<MapZone> zones;
    std::string tree;

    bool operator==(const ZoneMapData&) const = default;
};

// A file that is not one of these, or is damaged; the text says where.
class PlaceDataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string encodePlaceData(const PlaceData& data);
std::string encodeZoneMap(const ZoneMapData& data);
// Throw PlaceDataError for anything but a whole, consistent file.
PlaceData parsePlaceData(std::string_view bytes);
ZoneMapData parseZoneMap(std::string_view bytes);

// The real files are some 5 MB and 80 KB.
inline constexpr std::uintmax_t maxPlaceDataBytes = 64 << 20;
inline constexpr std::uintmax_t maxZoneMapBytes = 4 << 20;
// A data file mapped read-only for parsing, refused beyond `maxBytes`;
// PlaceDataError names the file. Mapping spares copying some megabytes into
// fresh memory before the parser copies them once more.
class MappedDataFile {
  public:
    MappedDataFile(const std::filesystem::path& file, std::uintmax_t maxBytes);
    ~MappedDataFile();
    MappedDataFile(const MappedDataFile&) = delete;
    MappedDataFile& operator=(const MappedDataFile&) = delete;
    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// The index of the zone at a position in a parsed map; none outside the
// globe or where the tree is damaged.
std::optional<std::size_t> zoneIndexAt(const ZoneMapData& map, double lat, double lon);

} // namespace vexa::geo
