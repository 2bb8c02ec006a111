/*
 * Builds the route map's picture provider from the tile addresses in the settings, one source for
 * each of three styles.
 */
#include "app/Core/MapPictures.h"

#include "Widgets/TileSnapshotProvider.h"
#include "app/Core/AppSettings.h"

namespace vexa::app {

std::shared_ptr<const SnapshotProvider> mapPictures(const AppSettings& settings) {
    std::map<MapStyle, geo::TileSource> sources;
    for (MapStyle style : {MapStyle::standard, MapStyle::satellite, MapStyle::hybrid}) {
        const QString urlTemplate = settings.mapTiles(style);
        // A style without an address gets no entry, and with no entries at all the caller receives
        // a null pointer.
        if (urlTemplate.isEmpty()) continue;
        geo::TileSource source;
        source.urlTemplate = urlTemplate.toStdString();
        sources[style] = std::move(source);
    }
    if (sources.empty()) return nullptr;
    return std::make_shared<const TileSnapshotProvider>(std::move(sources));
}

} // namespace vexa::app
