#pragma once

#include "Widgets/SnapshotProvider.h"
#include "platform/geo/TileSource.h"

#include <map>

namespace vexa {

// Map pictures from XYZ tile servers, one source per map style as the settings
// give them. A style without a source draws the plain panel.
class TileSnapshotProvider : public SnapshotProvider {
  public:
    explicit TileSnapshotProvider(std::map<MapStyle, geo::TileSource> sources)
        : sources_(std::move(sources)) {}

    std::optional<image::Image> snapshot(const geo::MapRect& mapRect, int width, int height, MapStyle style,
                                         std::stop_token stop) const override;

  private:
    std::map<MapStyle, geo::TileSource> sources_;
};

} // namespace vexa
