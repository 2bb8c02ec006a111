#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::geo {

// A line of tzdata's zone1970.tab: the countries a zone covers (ISO 3166
// codes), the position of its principal place and the zone's name.
struct ZoneEntry {
    std::vector<std::string> countries;
    double lat = 0;
    double lon = 0;
    std::string zone;

    bool operator==(const ZoneEntry&) const = default;
};

// A zone table that cannot be read; the text names the file or the line.
class ZoneTableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The entries of a zone1970.tab text, in their order. Comments and blank
// lines are skipped; a malformed line throws ZoneTableError naming it.
std::vector<ZoneEntry> parseZoneTable(std::string_view text);

// Reads and parses a zone table file of at most `maxZoneTableBytes` (the
// real one is some 18 KB). Throws ZoneTableError naming the file.
inline constexpr std::uintmax_t maxZoneTableBytes = 1 << 20;
std::vector<ZoneEntry> readZoneTable(const std::filesystem::path& file);

// The zone of a place in `countryCode`: `known` when the table lists it for
// that country, else the zone of the country's principal place nearest to
// the position, else the nearest of all. None for an empty table.
std::optional<std::string> zoneFor(const std::vector<ZoneEntry>& table, double lat, double lon,
                                   std::string_view countryCode, std::string_view known = {});

// The system's table (/usr/share/zoneinfo/zone1970.tab), read once; empty
// when it cannot be read. Safe from any thread.
const std::vector<ZoneEntry>& systemZoneTable();

} // namespace vexa::geo
