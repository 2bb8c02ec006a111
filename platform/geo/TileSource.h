#pragma once

#include <filesystem>
#include <string>

namespace vexa::geo {

// Where map tiles come from: an XYZ tile server's URL template such as
// "https://tiles.example.org/{z}/{x}/{y}.png", with the cache folder and the
// User-Agent to send. An empty template means no map tiles at all.
struct TileSource {
    std::string urlTemplate;
    std::filesystem::path cacheFolder; // empty: defaultTileCacheFolder()
    std::string userAgent = "VexaEditor/1.0 (route map)";
    int maxZoom = 19;

    bool operator==(const TileSource&) const = default;
};

// $XDG_CACHE_HOME/vexa-editor/tiles, else ~/.cache/vexa-editor/tiles.
std::filesystem::path defaultTileCacheFolder();

} // namespace vexa::geo
