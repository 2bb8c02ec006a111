#pragma once

#include "Widgets/WidgetKind.h"
#include "platform/geo/WebMercator.h"
#include "platform/image/Image.h"

#include <optional>
#include <stop_token>

namespace vexa {

// The map picture behind the route map: a part of the Web-Mercator plane drawn
// at a pixel size in a map style. Absent when it cannot be had; it gives up
// once `stop` is requested.
class SnapshotProvider {
  public:
    virtual ~SnapshotProvider() = default;
    virtual std::optional<image::Image> snapshot(const geo::MapRect& mapRect, int width, int height,
                                                 MapStyle style, std::stop_token stop) const = 0;
};

} // namespace vexa
