// tzdata's zone table: only ZoneTableError may escape, and every entry read
// has valid country codes, a position on the globe and a relative zone name.
#include "platform/geo/ZoneTable.h"
#include "support/FuzzContract.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    vexa::fuzz::expectOnly<vexa::geo::ZoneTableError>([&] {
        for (const vexa::geo::ZoneEntry& entry : vexa::geo::parseZoneTable(input)) {
            vexa::fuzz::check(!entry.countries.empty(), "a zone covers some country");
            vexa::fuzz::check(std::abs(entry.lat) <= 90 && std::abs(entry.lon) <= 180,
                              "a position on the globe");
            vexa::fuzz::check(!entry.zone.empty() && entry.zone.front() != '/' &&
                                  entry.zone.find('.') == std::string::npos,
                              "a relative zone name");
        }
    });
    return 0;
}
