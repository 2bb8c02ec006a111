#pragma once

#include "Publish/PlaceAnswer.h"
#include "Publish/RideFacts.h"

#include <memory>
#include <optional>

namespace vexa::app {

// Names the place at a position. Asked on the thread pool, so an
// implementation answers from any thread; none when it knows no place there.
class PlaceLookup {
  public:
    virtual ~PlaceLookup() = default;
    virtual std::optional<PlaceAnswer> answer(const RideFacts::Coordinate& position) const = 0;
};

} // namespace vexa::app
