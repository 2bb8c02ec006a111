#pragma once

#include "platform/geo/TileSource.h"
#include "platform/geo/WebMercator.h"
#include "platform/image/Image.h"

#include <optional>
#include <stop_token>

namespace vexa::geo {

// The part `region` of the Web-Mercator plane drawn from the source's tiles at
// width × height pixels: the zoom whose tiles are at least as sharp as the
// picture, each tile taken from the disk cache or fetched and cached, the tiles
// composed and cropped to the region. Absent without a URL template, when a
// tile cannot be had or decoded, or on a stop request.
std::optional<image::Image> tileSnapshot(const TileSource& source, const MapRect& region, int width,
                                         int height, std::stop_token stop);

// The tile URL for one tile: "{z}", "{x}" and "{y}" replaced.
std::string tileURL(const std::string& urlTemplate, int z, long long x, long long y);

} // namespace vexa::geo
