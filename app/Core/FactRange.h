#pragma once

#include "Core/ClosedRange.h"

namespace vexa::app {

class RideItem;

// One stretch of one ride that a post's facts are added up over, in seconds
// of the ride's own timeline.
struct FactRange {
    RideItem* item = nullptr;
    ClosedRange range;
};

} // namespace vexa::app
