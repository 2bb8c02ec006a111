#include "app/Core/OfflinePlaces.h"

#include "platform/geo/Gazetteer.h"

namespace vexa::app {

namespace {

std::optional<std::string> present(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

} // namespace

std::optional<PlaceAnswer> OfflinePlaces::answer(const RideFacts::Coordinate& position) const {
    const auto town = geo::nearestTown(position.lat, position.lon, reachMetres);
    if (!town) return std::nullopt;
    return PlaceAnswer{.city = present(town->name),
                       .cityWithContext = town->state.empty()
                                              ? present(town->name)
                                              : std::optional(town->name + ", " + town->state),
                       .regionName = present(town->country),
                       .timeZone = present(town->timeZone)};
}

} // namespace vexa::app
