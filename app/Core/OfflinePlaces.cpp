/*
 * Turns a position into a place answer by one gazetteer query, then fills in only the names that
 * hold text. An empty name becomes no value, so readers of the answer have one case of absence to
 * test.
 */
#include "app/Core/OfflinePlaces.h"

#include "platform/format/DateTimeFormat.h"
#include "platform/geo/CountryName.h"
#include "platform/geo/Gazetteer.h"

namespace vexa::app {

namespace {

std::optional<std::string> present(std::string text) {
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

} // namespace

std::optional<PlaceAnswer> OfflinePlaces::answer(const RideFacts::Coordinate& position) const {
    const auto found = geo::builtGazetteer().answer(position.lat, position.lon);
    if (!found) return std::nullopt;
    PlaceAnswer answer{.regionName = present(geo::countryName(found->countryCode, format::currentLocale())),
                       .timeZone = geo::systemZone(found->timeZone)};
    if (const auto& town = found->town) {
        answer.city = present(town->name);
        // Town "Girona" with region "Catalonia" gives "Girona, Catalonia"; without a region the
        // town's name stands alone, with no trailing comma.
        answer.cityWithContext =
            town->region.empty() ? answer.city : present(town->name + ", " + town->region);
    }
    return answer;
}

} // namespace vexa::app
