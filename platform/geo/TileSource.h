#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

// Whether `text` may steer tile fetches: an http or https URL of printable
// ASCII with a host (no user part) and a path, where "{z}", "{x}" and "{y}"
// each stand once after the host and no other braces appear.
bool isTileTemplate(std::string_view text);

// $XDG_CACHE_HOME/vexa-editor/tiles, else ~/.cache/vexa-editor/tiles.
std::filesystem::path defaultTileCacheFolder();

} // namespace vexa::geo
