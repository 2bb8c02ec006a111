#pragma once

#include "app/Core/PlaceLookup.h"

namespace vexa::app {

// Place names from the gazetteer built with the application (GeoNames' places
// of 500 people and more, and tz-lookup's time-zone borders): the town whose
// reach covers the position, its region and country in the user's language,
// and the time zone there, on land or at sea. Asks nothing of the network.
// Without a town the answer holds only the zone and the country; a gazetteer
// that can't be read throws its error.
class OfflinePlaces final : public PlaceLookup {
  public:
    std::optional<PlaceAnswer> answer(const RideFacts::Coordinate& position) const override;
};

} // namespace vexa::app
