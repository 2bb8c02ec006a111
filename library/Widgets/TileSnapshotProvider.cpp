/*
 * Finds the tile source set for a map style and has the tile code draw the requested area from it,
 * handing on the stop token; a style with no source gives no picture.
 */
#include "Widgets/TileSnapshotProvider.h"

#include "platform/geo/TileSnapshot.h"

namespace vexa {

std::optional<image::Image> TileSnapshotProvider::snapshot(const geo::MapRect& mapRect, int width, int height,
                                                           MapStyle style, std::stop_token stop) const {
    const auto source = sources_.find(style);
    if (source == sources_.end()) return std::nullopt;
    return geo::tileSnapshot(source->second, mapRect, width, height, stop);
}

} // namespace vexa
