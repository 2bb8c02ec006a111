#pragma once

#include "Core/ClosedRange.h"
#include "Render/AdjustRef.h"
#include "Render/FramingRef.h"
#include "platform/image/Geometry.h"

#include <memory>
#include <optional>

namespace vexa {

// Where one lane of a built composition lies, so crop gestures on the preview
// reach the right lane's boxes.
struct LaneGeometry {
    image::Rect rect;       // in the render frame, origin top-left
    image::Size sourceSize; // display size of the ride's video or the photo
    std::shared_ptr<FramingRef> framing;
    std::shared_ptr<AdjustRef> adjust;
    std::optional<ClosedRange> timeRange; // composition seconds on screen; none: all the time
};

} // namespace vexa
