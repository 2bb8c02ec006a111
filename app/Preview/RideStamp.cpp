/*
 * Captures a ride's id and generation as one comparable value.
 */
#include "app/Preview/RideStamp.h"

#include "app/Core/RideItem.h"

namespace vexa::app {

RideStamp rideStamp(const RideItem& item) {
    return {item.id(), item.rideGeneration()};
}

} // namespace vexa::app
