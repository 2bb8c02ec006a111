#pragma once

#include "app/Core/PlaceLookup.h"

namespace vexa::app {

// Place names from the gazetteer on this machine: the nearest town within
// 25 km, its state and country, and its time zone as tzdata's zone1970.tab
// lists it. Asks nothing of the network.
class OfflinePlaces final : public PlaceLookup {
  public:
    static constexpr double reachMetres = 25'000;
    std::optional<PlaceAnswer> answer(const RideFacts::Coordinate& position) const override;
};

} // namespace vexa::app
