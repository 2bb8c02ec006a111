#pragma once

#include "Core/UUID.h"

#include <cstdint>

namespace vexa::app {

class RideItem;

// A source as a build key holds it: the item's id and how many times its ride was
// derived. An address would not do: a ride derived again may reuse the old one's.
struct RideStamp {
    UUID id;
    uint64_t generation = 0;

    bool operator==(const RideStamp&) const = default;
};

RideStamp rideStamp(const RideItem& item);

} // namespace vexa::app
