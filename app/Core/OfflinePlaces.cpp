#include "app/Core/OfflinePlaces.h"

#include "platform/geo/Gazetteer.h"
#include "platform/geo/ZoneTable.h"

namespace vexa::app {

namespace {

std::optional<std::string> present(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

} // namespace

std::optional<PlaceAnswer> OfflinePlaces::answer(const RideFacts::Coordinate& position) const {
    const auto town = geo::nearestTown(position.lat, position.lon, reachMetres);
    if (!town) return std::nullopt;
    // The zone as tzdata names it now; the gazetteer's own where tzdata is missing.
    const std::vector<geo::ZoneEntry>& zones = geo::systemZoneTable();
    const std::string zone =
        zones.empty() ? town->timeZone
                      : geo::zoneFor(zones, position.lat, position.lon, town->countryCode, town->timeZone)
                            .value_or(std::string());
    return PlaceAnswer{.city = present(town->name),
                       .cityWithContext = town->state.empty()
                                              ? present(town->name)
                                              : std::optional(town->name + ", " + town->state),
                       .regionName = present(town->country),
                       .timeZone = present(zone)};
}

} // namespace vexa::app
