#pragma once

#include "Lanes/DataLane.h"

#include <map>
#include <memory>

namespace vexa {

// Lanes by kind, shared with whoever made them: a reading of a million frames
// has lanes of megabytes, which views show without a copy.
using SharedLanes = std::map<DataLaneKind, std::shared_ptr<const DataLane>>;

} // namespace vexa
